# vesk_install_program(<target> DESCRIPTION <one line>)
#
# Installs the program <target> in bin/ and gives it a man page in section 1,
# made by help2man from the program's own --help (so the page says what the
# program says), with the project's version, copyright and cross references
# (man-page.h2m), installed compressed as Debian wants. Without help2man the
# program is installed with no page.
find_program(VESK_HELP2MAN help2man)
find_program(VESK_GZIP gzip)
set(VESK_MAN_PAGE_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/man-page.h2m)

function(vesk_install_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION" "")
  if(NOT arg_DESCRIPTION)
    message(FATAL_ERROR "vesk_install_program(${target}): DESCRIPTION is required")
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(NOT VESK_HELP2MAN OR NOT VESK_GZIP)
    message(STATUS "help2man or gzip not found: no man page for ${target}")
    return()
  endif()
  # A cross-built program cannot be run here to ask for its --help.
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()

  get_target_property(program ${target} OUTPUT_NAME)
  if(NOT program)
    set(program ${target})
  endif()
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${program}.1)
  # help2man runs the program; QT_QPA_PLATFORM keeps a window program from
  # looking for a display should it ever start one. The version is the
  # project's (what every --version prints first). The date comes from
  # SOURCE_DATE_EPOCH when that is set, so the page can be rebuilt alike.
  add_custom_command(
    OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${VESK_HELP2MAN} --no-info --no-discard-stderr
            --name=${arg_DESCRIPTION} --version-string=${PROJECT_VERSION}
            --include=${VESK_MAN_PAGE_INCLUDE} --output=${page} $<TARGET_FILE:${target}>
    COMMAND ${VESK_GZIP} -9 -n -f ${page}
    DEPENDS ${target} ${VESK_MAN_PAGE_INCLUDE}
    COMMENT "Man page of ${program}"
    VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
