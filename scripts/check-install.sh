#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Installs the build in BUILD_DIR into a scratch prefix, outside every search path, and builds
# and runs a consumer of the installed package alone: once through its CMake package, once
# through pkg-config. Nothing is set for them (no LD_LIBRARY_PATH, no flags of our own): the
# package has to bring what they need. Then compiles every installed header on its own.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset LD_LIBRARY_PATH PKG_CONFIG_PATH CPATH LIBRARY_PATH CXXFLAGS LDFLAGS

prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
mkdir -p "$work/consumer"
cat > "$work/consumer/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(consumer LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 17)
find_package(Envolo 5.24 REQUIRED)
add_executable(consumer main.cpp)
target_link_libraries(consumer PRIVATE Envolo::Envolo)
CMAKE
# Parsing reaches into libTessara through libEnvolo, so a missing run path shows at start-up.
cat > "$work/consumer/main.cpp" <<'CPP'
#include <envolo/headers.h>
#include <envolo/message.h>
#include <tessara/codecs.h>
#include <cstdio>
int main()
{
    Envolo::Message message;
    message.setContent("Subject: =?UTF-8?B?R3LDvMOfZQ==?=\nContent-Transfer-Encoding: base64\n"
                       "\nSGFsbG8=\n");
    message.parse();
    std::printf("%s %s %s\n", message.subject(false)->asUnicodeString().toUtf8().constData(),
        message.decodedContent().constData(), Tessara::base64Encode("ok").constData());
}
CPP
expected="Grüße Hallo b2s="

cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer/build" >/dev/null
output=$("$work/consumer/build/consumer")
[ "$output" = "$expected" ] || { echo "CMake consumer printed \"$output\"" >&2; exit 1; }

pc=$(find "$prefix" -name envolo.pc | head -n 1)
# shellcheck disable=SC2046
g++ -std=c++17 -o "$work/pkgconfig-consumer" "$work/consumer/main.cpp" \
    $(pkg-config --cflags --libs "$pc")
output=$("$work/pkgconfig-consumer")
[ "$output" = "$expected" ] || { echo "pkg-config consumer printed \"$output\"" >&2; exit 1; }
# Linkers that write RUNPATH (the default of several distributions) leave libTessara to
# libEnvolo's own run path; check that case here too.
# shellcheck disable=SC2046
g++ -std=c++17 -Wl,--enable-new-dtags -o "$work/runpath-consumer" "$work/consumer/main.cpp" \
    $(pkg-config --cflags --libs "$pc")
output=$("$work/runpath-consumer")
[ "$output" = "$expected" ] || { echo "RUNPATH consumer printed \"$output\"" >&2; exit 1; }

if [ -x "$prefix/bin/envolo" ]; then
    "$prefix/bin/envolo" tree examples/sample.eml >/dev/null
fi

cflags=$(pkg-config --cflags "$pc")
for header in "$prefix"/include/envolo/*.h "$prefix"/include/tessara/*.h; do
    echo "#include <$(basename "$(dirname "$header")")/$(basename "$header")>" > "$work/one.cpp"
    # shellcheck disable=SC2086
    g++ -std=c++17 -fsyntax-only $cflags "$work/one.cpp"
done
echo "installed package: CMake and pkg-config consumers ran;" \
    "$(ls "$prefix"/include/*/*.h | wc -l) headers compile alone"
