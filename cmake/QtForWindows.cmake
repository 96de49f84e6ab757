# The Qt a Windows cross build links the window with: a static Qt built for
# mingw-w64 (scripts/qt-for-windows.sh builds one), whose moc, uic and rcc are
# this machine's own Qt 6 tools of the same version.
#
# Where it is, first found first:
#   VESK_QT_WINDOWS           an installed prefix (holding lib/cmake/Qt6)
#   VESK_QT_WINDOWS_ARCHIVE   a packed one (qt6-mingw-<version>.tar.xz, whose
#                             top folder is qt6-mingw/), unpacked once into
#                             VESK_QT_WINDOWS_UNPACK_DIR and reused while the
#                             archive stays the same
# Sets VESK_QT_WINDOWS_FOUND, and VESK_QT_WINDOWS_MISSING to why not.

set(VESK_QT_WINDOWS "" CACHE PATH "A static Qt 6 for mingw-w64 (prefix) for the Windows window")
set(VESK_QT_WINDOWS_ARCHIVE "${PROJECT_SOURCE_DIR}/../shared/qt6-mingw/qt6-mingw-6.4.2.tar.xz"
    CACHE FILEPATH "A packed static Qt 6 for mingw-w64, used when VESK_QT_WINDOWS is empty")
# Beside the presets' build trees, so a fresh build/windows unpacks nothing.
set(VESK_QT_WINDOWS_UNPACK_DIR "${PROJECT_SOURCE_DIR}/build/qt-windows"
    CACHE PATH "Where VESK_QT_WINDOWS_ARCHIVE is unpacked")

set(VESK_QT_WINDOWS_FOUND FALSE)
set(VESK_QT_WINDOWS_MISSING "")
set(vesk_qt_prefix "${VESK_QT_WINDOWS}")

if(NOT vesk_qt_prefix AND EXISTS "${VESK_QT_WINDOWS_ARCHIVE}")
  # The archive's size and time stand for its content: a stamp that no longer
  # matches (another archive, or a half-finished unpacking) unpacks again.
  file(SIZE "${VESK_QT_WINDOWS_ARCHIVE}" archive_size)
  file(TIMESTAMP "${VESK_QT_WINDOWS_ARCHIVE}" archive_time "%Y-%m-%dT%H:%M:%S" UTC)
  set(wanted_stamp "${VESK_QT_WINDOWS_ARCHIVE} ${archive_size} ${archive_time}")
  set(stamp_file "${VESK_QT_WINDOWS_UNPACK_DIR}/unpacked-from.txt")
  set(stamp "")
  if(EXISTS "${stamp_file}")
    file(READ "${stamp_file}" stamp)
  endif()
  if(NOT stamp STREQUAL wanted_stamp)
    message(STATUS "Unpacking ${VESK_QT_WINDOWS_ARCHIVE} into ${VESK_QT_WINDOWS_UNPACK_DIR}")
    file(REMOVE_RECURSE "${VESK_QT_WINDOWS_UNPACK_DIR}")
    file(MAKE_DIRECTORY "${VESK_QT_WINDOWS_UNPACK_DIR}")
    file(ARCHIVE_EXTRACT INPUT "${VESK_QT_WINDOWS_ARCHIVE}" DESTINATION "${VESK_QT_WINDOWS_UNPACK_DIR}")
    file(WRITE "${stamp_file}" "${wanted_stamp}")
  endif()
  set(vesk_qt_prefix "${VESK_QT_WINDOWS_UNPACK_DIR}/qt6-mingw")
endif()

if(NOT vesk_qt_prefix)
  set(VESK_QT_WINDOWS_MISSING
      "no Qt for Windows: set VESK_QT_WINDOWS to a static mingw-w64 Qt 6 (scripts/qt-for-windows.sh builds one), or VESK_QT_WINDOWS_ARCHIVE to its archive (${VESK_QT_WINDOWS_ARCHIVE} is not there)")
elseif(NOT EXISTS "${vesk_qt_prefix}/lib/cmake/Qt6/Qt6Config.cmake")
  set(VESK_QT_WINDOWS_MISSING "${vesk_qt_prefix} holds no Qt 6 (no lib/cmake/Qt6/Qt6Config.cmake)")
else()
  # The toolchain finds packages only under its root path, which re-roots
  # CMAKE_PREFIX_PATH there: the prefix itself must be a root.
  list(APPEND CMAKE_FIND_ROOT_PATH "${vesk_qt_prefix}")
  list(APPEND CMAKE_PREFIX_PATH "${vesk_qt_prefix}")
  set(QT_HOST_PATH /usr CACHE PATH "The build machine's Qt 6 (moc, uic, rcc)")
  if(NOT QT_HOST_PATH_CMAKE_DIR)
    # Debian keeps the CMake packages under lib/<multiarch>.
    file(GLOB host_tools "${QT_HOST_PATH}/lib/cmake/Qt6CoreTools" "${QT_HOST_PATH}/lib/*/cmake/Qt6CoreTools")
    if(host_tools)
      list(GET host_tools 0 host_tools)
      get_filename_component(host_tools "${host_tools}" DIRECTORY)
    endif()
    set(QT_HOST_PATH_CMAKE_DIR "${host_tools}" CACHE PATH "The build machine's Qt 6 CMake packages" FORCE)
  endif()
  if(NOT EXISTS "${QT_HOST_PATH_CMAKE_DIR}/Qt6CoreTools")
    set(VESK_QT_WINDOWS_MISSING
        "no Qt 6 tools of this machine in ${QT_HOST_PATH_CMAKE_DIR} (Debian: qt6-base-dev-tools)")
  else()
    set(VESK_QT_WINDOWS_FOUND TRUE)
    message(STATUS "Qt for Windows: ${vesk_qt_prefix}")
  endif()
endif()
