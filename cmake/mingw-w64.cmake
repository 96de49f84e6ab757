# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (the posix thread
# model, which std::thread and std::mutex need). Programs are linked
# statically, so a built .exe runs on Windows, and under Wine, by itself.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VESK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VESK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VESK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VESK_MINGW_TRIPLET}-windres)

# Only the target's own libraries and headers: nothing of the build machine's
# /usr/include or /usr/lib may leak into a Windows build. Header-only
# packages come in through a staging prefix holding just them (below).
set(CMAKE_FIND_ROOT_PATH /usr/${VESK_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Header-only packages of the build machine (CLI11, nlohmann/json): their
# headers and package files, linked one by one into the staging prefix. A
# package file finds its headers relative to where it lies, so it finds
# these links and never /usr/include.
get_property(vesk_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
set(VESK_HOST_HEADERS_PREFIX "${CMAKE_BINARY_DIR}/host-headers")
set(CLI11_DIR "${VESK_HOST_HEADERS_PREFIX}/share/cmake/CLI11")
set(nlohmann_json_DIR "${VESK_HOST_HEADERS_PREFIX}/share/cmake/nlohmann_json")
foreach(item IN ITEMS include/CLI include/nlohmann share/cmake/CLI11 share/cmake/nlohmann_json)
  if(NOT vesk_in_try_compile AND EXISTS "/usr/${item}" AND NOT EXISTS "${VESK_HOST_HEADERS_PREFIX}/${item}")
    get_filename_component(parent "${VESK_HOST_HEADERS_PREFIX}/${item}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    if(item MATCHES "^include/")
      file(CREATE_LINK "/usr/${item}" "${VESK_HOST_HEADERS_PREFIX}/${item}" SYMBOLIC)
    else()
      # Package files are linked singly: a linked folder would make them
      # resolve their prefix to /usr.
      file(MAKE_DIRECTORY "${VESK_HOST_HEADERS_PREFIX}/${item}")
      file(GLOB package_files "/usr/${item}/*.cmake")
      foreach(package_file IN LISTS package_files)
        get_filename_component(name "${package_file}" NAME)
        file(CREATE_LINK "${package_file}" "${VESK_HOST_HEADERS_PREFIX}/${item}/${name}" SYMBOLIC)
      endforeach()
    endif()
  endif()
endforeach()

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests and other built programs run through Wine on this machine.
find_program(VESK_WINE wine)
if(VESK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${VESK_WINE}")
endif()
