#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Installs the build in BUILD_DIR into a scratch prefix and builds a small consumer against
# the installed package alone (CMake package and pkg-config), then compiles every installed
# header on its own.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
mkdir -p "$work/consumer"
cat > "$work/consumer/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(consumer LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 17)
find_package(Envolo 5.24 REQUIRED)
add_executable(consumer main.cpp)
target_link_libraries(consumer PRIVATE Envolo::Envolo)
CMAKE
cat > "$work/consumer/main.cpp" <<'CPP'
#include <envolo/headers.h>
#include <envolo/util.h>
#include <tessara/codecs.h>
int main()
{
    return Tessara::Codec::codecForName("base64") ? 0 : 1;
}
CPP
cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer/build" >/dev/null
LD_LIBRARY_PATH="$work/prefix/lib:$work/prefix/lib/$(gcc -print-multiarch 2>/dev/null || true)" \
    "$work/consumer/build/consumer"

pcdir=$(dirname "$(find "$work/prefix" -name envolo.pc | head -n 1)")
cflags=$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags envolo)
for header in "$work"/prefix/include/envolo/*.h "$work"/prefix/include/tessara/*.h; do
    echo "#include <$(basename "$(dirname "$header")")/$(basename "$header")>" > "$work/one.cpp"
    # shellcheck disable=SC2086
    g++ -std=c++17 -fPIC -fsyntax-only $cflags "$work/one.cpp"
done
echo "installed package: consumer and $(ls "$work"/prefix/include/*/*.h | wc -l) headers OK"
