# vesk_version: an INTERFACE target giving "vesk_version.h" (vesk::kVersion,
# vesk::VersionText) to every program that answers --version.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in
               ${PROJECT_BINARY_DIR}/generated/vesk_version.h @ONLY)
add_library(vesk_version INTERFACE)
target_include_directories(vesk_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
