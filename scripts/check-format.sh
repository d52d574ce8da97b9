#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Fails when a tracked C++ source differs from what clang-format makes of it with the project's
# .clang-format; `--fix` formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh clang-format
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    clang-format -i "${sources[@]}"
    exit 0
fi
if ! clang-format --dry-run -Werror "${sources[@]}" 2>/dev/null; then
    clang-format --dry-run "${sources[@]}" 2>&1 | grep -E '^[^ ].*: (warning|error):' | cut -d: -f1 | sort -u |
        sed 's/^/not formatted: /' >&2
    echo "check-format.sh: run scripts/check-format.sh --fix" >&2
    exit 1
fi
