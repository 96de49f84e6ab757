# vesk_install_program(<target>)
#
# Installs the program <target> in bin/ and gives it a man page in section 1,
# installed compressed as Debian wants. The page is written by hand in roff:
# man/<program>.1.in beside this file. For a program named in
# VESK_COMPLETION_PROGRAMS, vesk7t-completion puts in the lists it makes
# from the program's own option lists and the field table (usages, options,
# exit statuses, profile keys, code tables: tools/completion/man_page.h), so
# the page lists what --help lists; ManPage.cmake then puts in the version,
# the date and the copyright (copyright.roff there). Without gzip, or in a
# cross build, the program is installed with no page.
#
# A program named in VESK_COMPLETION_PROGRAMS also gets its bash, zsh and
# fish completion scripts, made by vesk7t-completion from the program's own
# options (so they never drift from them) and installed where each shell
# looks.
find_program(VESK_GZIP gzip)
set(VESK_MAN_PAGE_DIR ${CMAKE_CURRENT_LIST_DIR}/man)
set(VESK_MAN_PAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake)

function(vesk_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  get_target_property(program ${target} OUTPUT_NAME)
  if(NOT program)
    set(program ${target})
  endif()

  if(program IN_LIST VESK_COMPLETION_PROGRAMS)
    set(dir ${CMAKE_CURRENT_BINARY_DIR}/completion)
    set(scripts ${dir}/bash/${program} ${dir}/zsh/_${program} ${dir}/fish/${program}.fish)
    add_custom_command(
      OUTPUT ${scripts}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/bash ${dir}/zsh ${dir}/fish
      COMMAND vesk7t-completion bash ${program} ${dir}/bash/${program}
      COMMAND vesk7t-completion zsh ${program} ${dir}/zsh/_${program}
      COMMAND vesk7t-completion fish ${program} ${dir}/fish/${program}.fish
      DEPENDS vesk7t-completion
      COMMENT "Shell completion of ${program}"
      VERBATIM)
    add_custom_target(${target}-completion ALL DEPENDS ${scripts})
    install(FILES ${dir}/bash/${program} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
    install(FILES ${dir}/zsh/_${program} DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
    install(FILES ${dir}/fish/${program}.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
  endif()

  if(NOT VESK_GZIP)
    message(STATUS "gzip not found: no man page for ${target}")
    return()
  endif()
  # Man pages are for the system the build runs on.
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(source ${VESK_MAN_PAGE_DIR}/${program}.1.in)
  if(NOT EXISTS ${source})
    message(FATAL_ERROR "vesk_install_program(${target}): no man page ${source}")
  endif()
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${program}.1)
  set(made_from ${source})
  set(make_parts "")
  set(depends ${source} ${VESK_MAN_PAGE_DIR}/copyright.roff ${VESK_MAN_PAGE_SCRIPT})
  if(program IN_LIST VESK_COMPLETION_PROGRAMS)
    set(made_from ${page}.in)
    set(make_parts COMMAND vesk7t-completion man ${program} ${source} ${made_from})
    list(APPEND depends vesk7t-completion)
  endif()
  add_custom_command(
    OUTPUT ${page}.gz
    ${make_parts}
    COMMAND ${CMAKE_COMMAND} -DPAGE=${made_from} -DOUTPUT=${page} -DVERSION=${PROJECT_VERSION}
            -DCOPYRIGHT=${VESK_MAN_PAGE_DIR}/copyright.roff -P ${VESK_MAN_PAGE_SCRIPT}
    COMMAND ${VESK_GZIP} -9 -n -f ${page}
    DEPENDS ${depends}
    COMMENT "Man page of ${program}"
    VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
