#!/usr/bin/env bash
# Builds the Qt the Windows window links with, for a machine that has no
# prebuilt one: qtbase 6.4.2 (Core, Gui, Widgets, Test; the windows,
# offscreen and minimal platform plugins), static, release, for x86_64
# Windows with Debian's mingw-w64 (posix threads), from Debian 12's own
# source package qt6-base, the same version as the Linux Qt whose moc, uic
# and rcc the cross build runs. About an hour on two cores.
#
# Usage: scripts/qt-for-windows.sh [PREFIX]   (default build/qt6-mingw)
# then:  cmake --preset windows -DVESK_QT_WINDOWS=PREFIX
#
# Needs a deb-src line for bookworm (for apt-get source) and the packages
# below; the work folder is build/qt-windows-build (removed at the end).
set -euo pipefail
cd "$(dirname "$0")/.."

prefix=$(realpath -m "${1:-build/qt6-mingw}")
work=$(realpath -m build/qt-windows-build)
version=6.4.2

scripts/install-deps.sh test   # mingw-w64, cmake, ninja, Qt's host tools
if ! dpkg-query -W -f='${Version}' qt6-base-dev-tools 2>/dev/null | grep -q "^${version}"; then
  echo "qt-for-windows: this machine's Qt tools are not ${version} (qt6-base-dev-tools)" >&2
  exit 1
fi

rm -rf "${work}"
mkdir -p "${work}"
cd "${work}"
# Debian's source of qtbase, with its patches applied.
apt-get source "qt6-base=${version}*"
source_dir=$(find "${work}" -maxdepth 1 -type d -name "qt6-base-${version}*" | head -n 1)
[ -n "${source_dir}" ] || { echo "qt-for-windows: apt-get source gave no qt6-base-${version}" >&2; exit 1; }

# The cross toolchain Qt's configure builds with.
cat >"${work}/mingw-w64-toolchain.cmake" <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER   x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER  x86_64-w64-mingw32-windres)
list(APPEND CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF

# Only what the window and its tests use: no network, SQL, printing, XML,
# D-Bus, OpenGL, ICU or OpenSSL; bundled zlib, PNG, FreeType, HarfBuzz, PCRE.
mkdir -p "${work}/build"
cd "${work}/build"
"${source_dir}/configure" \
  -prefix /opt/qt6-mingw \
  -xplatform win32-g++ \
  -qt-host-path /usr \
  -release -static -static-runtime \
  -nomake examples -nomake tests \
  -no-dbus -no-opengl -no-icu -no-openssl -no-direct2d \
  -no-feature-network -no-feature-sql -no-feature-printsupport \
  -no-feature-concurrent -no-feature-xml \
  -no-feature-zstd -no-feature-tabletevent -no-feature-directwrite3 \
  -qt-zlib -qt-libpng -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion \
  -no-libjpeg \
  -- \
  -DCMAKE_TOOLCHAIN_FILE="${work}/mingw-w64-toolchain.cmake" \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
cmake --build . --parallel "$(nproc)"
# Staged, then moved to the prefix: Qt's CMake packages are relocatable.
DESTDIR="${work}/stage" cmake --install .
rm -rf "${prefix}"
mkdir -p "$(dirname "${prefix}")"
mv "${work}/stage/opt/qt6-mingw" "${prefix}"
cd /
rm -rf "${work}"
echo "qt-for-windows: Qt ${version} for Windows in ${prefix}"
echo "use it: cmake --preset windows -DVESK_QT_WINDOWS=${prefix}"
