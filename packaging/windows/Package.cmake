# The Windows packages (cpack in the windows preset's build tree, or
# scripts/package-windows.sh): vesk7t-<version>-win64.zip, the programs
# (bin/) and documentation (doc/) to unpack anywhere, and the installer
# vesk7t-<version>-win64.exe made by NSIS (Debian: nsis) from
# NSIS.template.in beside this file.
set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME vesk7t)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vesk_7T developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator for Vesk_7T sub-GHz radio modules")
set(CPACK_PACKAGE_FILE_NAME vesk7t-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Vesk7T)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_NSIS_DISPLAY_NAME "Vesk_7T Configurator")
# Our own installer script: CPack's finds it by this path.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/app/pictures/vesk7t.ico)
# The NSIS generator lays the files out without the top folder.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_BINARY_DIR}/CPackWindows.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE}
     "if(CPACK_GENERATOR STREQUAL \"NSIS\")\n  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)\nendif()\n")
include(CPack)
