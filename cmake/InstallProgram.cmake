# vesk_install_program(<target> DESCRIPTION <one line>)
#
# Installs the program <target> in bin/ and gives it a man page in section 1,
# made by help2man from the program's own --help (so the page says what the
# program says), with the project's version, copyright and cross references
# (man-page.h2m), installed compressed as Debian wants. Without help2man the
# program is installed with no page. The page's own sections (EXIT STATUS,
# ENVIRONMENT, FILES, EXAMPLES, SEE ALSO, ...) come from man/<program>.h2m
# beside this file; FinishManPage.cmake makes the --help's "Exit status:" list
# its EXIT STATUS section.
#
# A program named in VESK_COMPLETION_PROGRAMS also gets its bash, zsh and
# fish completion scripts, made by vesk7t-completion from the program's own
# options (so they never drift from them) and installed where each shell
# looks; with GENERATED_MAN_PART, also the part of its page vesk7t-completion
# makes from its option lists and the field table (vesk7t-cli's commands and
# their options, exit statuses and profile keys).
find_program(VESK_HELP2MAN help2man)
find_program(VESK_GZIP gzip)
set(VESK_MAN_PAGE_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/man-page.h2m)
set(VESK_MAN_PAGE_DIR ${CMAKE_CURRENT_LIST_DIR}/man)
set(VESK_FINISH_MAN_PAGE ${CMAKE_CURRENT_LIST_DIR}/FinishManPage.cmake)

function(vesk_install_program target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "GENERATED_MAN_PART" "DESCRIPTION" "")
  if(NOT arg_DESCRIPTION)
    message(FATAL_ERROR "vesk_install_program(${target}): DESCRIPTION is required")
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  get_target_property(program ${target} OUTPUT_NAME)
  if(NOT program)
    set(program ${target})
  endif()

  set(includes --include=${VESK_MAN_PAGE_INCLUDE})
  set(include_files ${VESK_MAN_PAGE_INCLUDE})
  if(EXISTS ${VESK_MAN_PAGE_DIR}/${program}.h2m)
    list(PREPEND includes --include=${VESK_MAN_PAGE_DIR}/${program}.h2m)
    list(APPEND include_files ${VESK_MAN_PAGE_DIR}/${program}.h2m)
  endif()
  if(program IN_LIST VESK_COMPLETION_PROGRAMS)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/completion)
    set(scripts ${dir}/bash/${program} ${dir}/zsh/_${program} ${dir}/fish/${program}.fish)
    set(generated "")
    set(make_generated "")
    if(arg_GENERATED_MAN_PART)
      set(generated ${dir}/${program}.h2m)
      set(make_generated COMMAND vesk7t-completion man ${program} ${generated})
    endif()
    add_custom_command(
      OUTPUT ${scripts} ${generated}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/bash ${dir}/zsh ${dir}/fish
      COMMAND vesk7t-completion bash ${program} ${dir}/bash/${program}
      COMMAND vesk7t-completion zsh ${program} ${dir}/zsh/_${program}
      COMMAND vesk7t-completion fish ${program} ${dir}/fish/${program}.fish
      ${make_generated}
      DEPENDS vesk7t-completion
      COMMENT "Shell completion of ${program}"
      VERBATIM)
    add_custom_target(${target}-completion ALL DEPENDS ${scripts} ${generated})
    install(FILES ${dir}/bash/${program} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
    install(FILES ${dir}/zsh/_${program} DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
    install(FILES ${dir}/fish/${program}.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
    if(generated)
      list(APPEND includes --include=${generated})
      list(APPEND include_files ${generated})
    endif()
  endif()

  if(NOT VESK_HELP2MAN OR NOT VESK_GZIP)
    message(STATUS "help2man or gzip not found: no man page for ${target}")
    return()
  endif()
  # A cross-built program cannot be run here to ask for its --help.
  if(CMAKE_CROSSCOMPILING)
    return()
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
            ${includes} --output=${page} $<TARGET_FILE:${target}>
    COMMAND ${CMAKE_COMMAND} -DPAGE=${page} -P ${VESK_FINISH_MAN_PAGE}
    COMMAND ${VESK_GZIP} -9 -n -f ${page}
    DEPENDS ${target} ${include_files} ${VESK_FINISH_MAN_PAGE}
    COMMENT "Man page of ${program}"
    VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
