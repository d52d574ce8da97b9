#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Times `envolo scan -j N` over an mbox and a maildir made from one generated workload, at each
# thread count in turn for several rounds, and prints the median MB/s, the spread and the
# speed-up over the first count. Checks on the way that every count gives the same output
# (apart from the time line).
#
# Usage: bench/scan_bench.sh ENVOLO WORKLOAD-DIR [ROUNDS] [THREADS...]
#   ENVOLO         the envolo program
#   WORKLOAD-DIR   a directory of *.eml files (a workload of gen_workloads.py)
#   ROUNDS         default 5; THREADS default 1 2 4 8
# The mbox and the maildir are made once beside the workload (WORKLOAD-DIR.mbox, .maildir).
set -euo pipefail

[ $# -ge 2 ] || { sed -n '3,12p' "$0" >&2; exit 2; }
envolo=$1
workload=${2%/}
rounds=${3:-5}
shift $(($# < 3 ? $# : 3))
threads=("$@")
[ ${#threads[@]} -gt 0 ] || threads=(1 2 4 8)

mbox=$workload.mbox
maildir=$workload.maildir
if [ ! -f "$mbox" ]; then
    # mboxrd: a From_ line before each message, body lines starting with >*From quoted once more.
    python3 - "$workload" "$mbox.tmp" <<'EOF'
import pathlib, re, sys
quoted = re.compile(rb'^(>*From )', re.M)
with open(sys.argv[2], 'wb') as out:
    for path in sorted(pathlib.Path(sys.argv[1]).glob('*.eml')):
        data = path.read_bytes().replace(b'\r\n', b'\n')
        out.write(b'From bench@example.org Sat Jan  2 00:00:00 2027\n')
        out.write(quoted.sub(rb'>\1', data))
        out.write(b'\n' if data.endswith(b'\n') else b'\n\n')
EOF
    mv "$mbox.tmp" "$mbox"
fi
if [ ! -d "$maildir/cur" ]; then
    mkdir -p "$maildir.tmp/cur" "$maildir.tmp/new" "$maildir.tmp/tmp"
    cp -l "$workload"/*.eml "$maildir.tmp/cur/" 2>/dev/null || cp "$workload"/*.eml "$maildir.tmp/cur/"
    mv "$maildir.tmp" "$maildir"
fi

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for target in "$mbox" "$maildir"; do
    declare -A rates=()
    for ((round = 1; round <= rounds; round++)); do
        for n in "${threads[@]}"; do
            start=$(date +%s.%N)
            status=0
            "$envolo" scan -j "$n" "$target" > "$out/$n" || status=$?
            end=$(date +%s.%N)
            [ "$status" -le 1 ] || { echo "scan_bench: envolo scan failed ($status)" >&2; exit 1; }
            grep -v '^time:' "$out/$n" > "$out/$n.cmp"
            if ! cmp -s "$out/${threads[0]}.cmp" "$out/$n.cmp"; then
                echo "scan_bench: -j $n differs from -j ${threads[0]} on $target" >&2
                diff "$out/${threads[0]}.cmp" "$out/$n.cmp" | head >&2
                exit 1
            fi
            bytes=$(sed -n 's/^bytes: *\([0-9]*\).*/\1/p' "$out/$n")
            rates[$n]+="$(echo "$bytes / ($end - $start) / 1000000" | bc -l) "
        done
    done
    messages=$(sed -n 's/^messages: *//p' "$out/${threads[0]}")
    echo "envolo scan $(basename "$target"): $messages messages, $rounds rounds (wall time of the whole run)"
    echo "threads     MB/s (median)   min..max        speed-up"
    base=
    for n in "${threads[@]}"; do
        read -r -a values <<< "${rates[$n]}"
        sorted=($(printf '%s\n' "${values[@]}" | sort -g))
        count=${#sorted[@]}
        median=$(echo "(${sorted[$(((count - 1) / 2))]} + ${sorted[$((count / 2))]}) / 2" | bc -l)
        base=${base:-$median}
        printf '%7d  %12.1f   %6.1f..%-6.1f  %6.2fx\n' "$n" "$median" "${sorted[0]}" \
            "${sorted[$((count - 1))]}" "$(echo "$median / $base" | bc -l)"
        printf 'RESULT scan=%s threads=%d mb_per_s=%.2f min=%.2f max=%.2f\n' "$(basename "$target")" \
            "$n" "$median" "${sorted[0]}" "${sorted[$((count - 1))]}" >&2
    done
    unset rates
done
