# Compiles for WebAssembly (wasm32-wasi) with Debian's clang 19, wasi-libc and
# the WASI libc++ of the same version: the record library for the web page.
# CMake has no platform file for WASI: a generic system, the target says the rest.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(VESK_WASI_TARGET wasm32-wasi)
set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET ${VESK_WASI_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${VESK_WASI_TARGET})
set(CMAKE_SYSROOT /usr)
# The host's ar packs the objects: wasm-ld reads an archive without a symbol
# index, so no llvm-ar of the same version is needed.

# The WASI libc++ lies beside the compiler's own headers, not under the sysroot's
# usual places; the host's libstdc++ must not be seen.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem /usr/lib/llvm-19/include/wasm32-wasi/c++/v1 -isystem /usr/include/wasm32-wasi -fno-exceptions")
set(CMAKE_C_FLAGS_INIT "-isystem /usr/include/wasm32-wasi")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L/usr/lib/llvm-19/lib/wasm32-wasi -L/usr/lib/wasm32-wasi")
# A library with no main: the page calls its exports.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
