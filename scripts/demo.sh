#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# A first look: installs what a fresh Debian machine lacks (as root, like scripts/test.sh),
# builds the envolo tool and shows the MIME tree and the main text of examples/sample.eml.
# Extra CMake arguments are passed on; BUILD_DIR picks another build directory.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" --target envolo
envolo=$build_dir/tools/envolo/envolo
sample=examples/sample.eml

echo
echo "\$ envolo tree $sample"
"$envolo" tree "$sample"
echo
echo "\$ envolo text $sample"
"$envolo" text "$sample"
