#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Builds the API reference of the installed headers (installing doxygen when it is missing,
# as root like scripts/test.sh) into BUILD_DIR/docs/html; fails on any doxygen warning, an
# undocumented public class or function among them. Extra CMake arguments are passed on.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh doxygen
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
if ! cmake --build "$build_dir" --target docs; then
    [ -s "$build_dir/docs/warnings.log" ] && sort -u "$build_dir/docs/warnings.log" >&2
    exit 1
fi
echo "API reference: $build_dir/docs/html/index.html"
