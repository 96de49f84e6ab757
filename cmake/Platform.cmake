# VESK_PLATFORM: the one choice of the OS backend of platform/, made here
# for the whole tree: "linux" or "win32", the name of the folder
# platform/<VESK_PLATFORM>/ that holds it. Every other CMakeLists asks this
# variable, never the system itself. A system without a backend stops the
# configuration here; platform/backend.h lists what a new backend supplies.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(VESK_PLATFORM linux)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(VESK_PLATFORM win32)
else()
  message(FATAL_ERROR "No backend of platform/ for ${CMAKE_SYSTEM_NAME}: "
                      "platform/backend.h lists what one supplies, cmake/Platform.cmake chooses it")
endif()
message(STATUS "Backend of platform/: ${VESK_PLATFORM}")
