#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Writes the expected trees of tests/data/golden/: `envolo tree --json` of every corpus message
# listed in tests/data/golden/messages.txt, into tests/data/golden/<path>.json. Review the diff
# before committing it: the corpus test compares the tool's output with these files.
# Environment: BUILD_DIR (default build), ENVOLO_CORPUS_DIR (default ../shared/corpus).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
corpus=${ENVOLO_CORPUS_DIR:-../shared/corpus}
tool="$build_dir/tools/envolo/envolo"
golden=tests/data/golden
[ -d "$corpus" ] || { echo "golden.sh: no corpus at $corpus" >&2; exit 1; }
cmake --build "$build_dir" --target envolo --parallel "$(nproc)" >/dev/null

grep -v -e '^#' -e '^$' "$golden/messages.txt" | while IFS= read -r path; do
    mkdir -p "$golden/$(dirname "$path")"
    # A message the tool calls broken still has a tree: keep it whatever the exit status.
    "$tool" tree --json "$corpus/$path" > "$golden/$path.json" || true
done
echo "golden.sh: $(grep -cv -e '^#' -e '^$' "$golden/messages.txt") trees written under $golden"
