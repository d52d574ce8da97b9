#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Builds one libFuzzer target in its own build directory (clang, with the libraries compiled
# under AddressSanitizer and UndefinedBehaviorSanitizer) and runs it for SECONDS over a seed
# corpus made at run time from the shared messages. Exits non-zero when the run found a fault.
#
# Usage: scripts/fuzz.sh TARGET SECONDS [LIBFUZZER-OPTION...]
#   TARGET  fuzz_message, fuzz_partjoiner, fuzz_headers, fuzz_grammar, fuzz_codecs ("message" etc.)
# Environment:
#   BUILD_DIR          build directory (default build-fuzz)
#   JOBS               parallel build jobs (default 6)
#   FUZZ_WORKERS       fuzzing processes (default 1; more uses libFuzzer's fork mode)
#   ENVOLO_CORPUS_DIR  the shared messages (default ../shared/corpus beside the project)
# What a run adds to the corpus is kept in BUILD_DIR/fuzz-corpus/TARGET, so that the next run
# goes on from there; inputs that fail are written to BUILD_DIR/fuzz-artifacts/.
set -euo pipefail
# Read as one block, so that editing this file while a long run goes on cannot derail it.
{
cd "$(dirname "$0")/.."
project=$PWD

if [ $# -lt 2 ]; then
    sed -n '7,15p' "$0" >&2
    exit 2
fi
target=$1
seconds=$2
shift 2
[ "${target#fuzz_}" = "$target" ] && target=fuzz_$target
case $target in
    fuzz_message | fuzz_partjoiner) max_len=65536 ;;
    fuzz_codecs) max_len=8192 ;;
    fuzz_headers | fuzz_grammar) max_len=4096 ;;
    *) echo "fuzz.sh: unknown target $target" >&2; exit 2 ;;
esac

scripts/setup.sh clang libclang-rt-14-dev python3

build_dir=${BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DENVOLO_BUILD_FUZZ=ON -DENVOLO_BUILD_TESTS=OFF -DENVOLO_BUILD_TOOLS=OFF \
    -DENVOLO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --parallel "${JOBS:-6}" --target "$target"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
corpus_dir=${ENVOLO_CORPUS_DIR:-$project/../shared/corpus}
if [ -f "$corpus_dir/INDEX.tsv" ]; then
    python3 - "$corpus_dir" "$scratch/seeds" "$target" "$max_len" <<'PYEOF'
import hashlib, os, sys

corpus, out, target, max_len = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
os.makedirs(out)
seen = set()

def seed(data):
    data = data[:max_len]
    digest = hashlib.sha1(data).hexdigest()
    if data and digest not in seen:
        seen.add(digest)
        with open(os.path.join(out, digest), "wb") as f:
            f.write(data)

def head_fields(head):
    """The fields of a head as (name, raw value with its continuation lines)."""
    fields = []
    for line in head.split(b"\n"):
        if line[:1] in (b" ", b"\t") and fields:
            fields[-1][1].append(line)
        elif b":" in line:
            name, value = line.split(b":", 1)
            fields.append((name, [value[1:] if value.startswith(b" ") else value]))
    return [(name, b"\n".join(lines)) for name, lines in fields]

pieces = {}
for row in open(os.path.join(corpus, "INDEX.tsv"), encoding="utf-8").read().splitlines()[1:]:
    path, _, role = row.split("\t")[:3]
    if role not in ("message", "split"):
        continue
    data = open(os.path.join(corpus, path), "rb").read()
    if target in ("fuzz_message", "fuzz_partjoiner"):
        if len(data) <= max_len:
            seed(data)
        if target == "fuzz_partjoiner":
            # The pieces of one split post, cut apart by NUL bytes as the target reads them.
            pieces.setdefault(os.path.dirname(path), []).append(data)
        continue
    lf = data.replace(b"\r\n", b"\n")
    head, _, body = lf.partition(b"\n\n")
    if target == "fuzz_codecs":
        seed(body)
        continue
    for name, value in head_fields(head):
        seed(name + b"\n" + value if target == "fuzz_headers" else value)
for group in pieces.values():
    if 1 < len(group) <= 8:
        seed(b"\0".join(group))
PYEOF
else
    echo "fuzz.sh: no shared corpus at $corpus_dir; starting from the kept corpus only" >&2
    mkdir -p "$scratch/seeds"
fi

kept=$build_dir/fuzz-corpus/$target
artifacts=$build_dir/fuzz-artifacts
mkdir -p "$kept" "$artifacts"
options=(-max_total_time="$seconds" -max_len="$max_len" -timeout=30 -rss_limit_mb=4096
    -print_final_stats=1 -artifact_prefix="$artifacts/$target-")
[ "$target" != fuzz_codecs ] && options+=(-dict=fuzz/mail.dict)
[ "${FUZZ_WORKERS:-1}" -gt 1 ] && options+=(-fork="$FUZZ_WORKERS")
echo "== $target for ${seconds}s: $(ls "$scratch/seeds" | wc -l) seeds, $(ls "$kept" | wc -l) kept inputs"
# The time limit is libFuzzer's; timeout only guards against a run that never stops.
status=0
timeout --kill-after=30 $((seconds + 300)) "$build_dir/fuzz/$target" "${options[@]}" "$@" \
    "$kept" "$scratch/seeds" 2> "$scratch/log" || status=$?
grep -E '^(#[0-9]+[[:space:]]+DONE|stat::|SUMMARY|==[0-9]+==ERROR)' "$scratch/log" || true
if [ $status -ne 0 ]; then
    tail -n 60 "$scratch/log" >&2
    echo "fuzz.sh: $target failed (exit $status); the failing input is in $artifacts/" >&2
fi
exit $status
}
