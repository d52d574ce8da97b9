#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Compares Envolo with GMime and mimetic on generated workloads: makes the workloads once into
# a cache, builds envolo_bench, gmime_bench and mimetic_bench, runs every task on every workload
# as Envolo/GMime/mimetic rounds in turn (E G M E G M ...), and prints the medians with the
# Envolo / GMime and Envolo / mimetic ratios, page faults and peak memory per row.
#
# Usage: scripts/bench.sh [--pairs N] [--tasks parse,full,roundtrip] [--workloads W1,W2,W3,W4]
#                         [--min-time SECONDS] [--micro] [--threads]
# --micro also builds and runs the micro benchmarks (bench/bench_<area>) at the end.
# --threads also runs the many-threads benchmarks on W1: threads_bench (parse and full on 1, 2,
# 4, 8 threads) and bench/scan_bench.sh (envolo scan -j 1, 2, 4, 8 of an mbox and a maildir).
# Environment:
#   BENCH_CACHE      workload cache (default ${XDG_CACHE_HOME:-~/.cache}/envolo-bench)
#   GEN_WORKLOADS    the generator (default ../shared/bench/gen_workloads.py beside the project)
#   BENCH_SEED, BENCH_SCALE   passed to the generator (defaults: its own seed, 1.0)
#   BUILD_DIR        build directory (default build-bench)
#   JOBS             parallel build jobs (default 6)
set -euo pipefail
cd "$(dirname "$0")/.."
project=$PWD

pairs=5
tasks=parse,full,roundtrip
workloads=W1,W2,W3,W4
min_time=1
micro=0
threads=0
while [ $# -gt 0 ]; do
    case $1 in
        --pairs) pairs=$2; shift 2 ;;
        --tasks) tasks=$2; shift 2 ;;
        --workloads) workloads=$2; shift 2 ;;
        --min-time) min_time=$2; shift 2 ;;
        --micro) micro=1; shift ;;
        --threads) threads=1; shift ;;
        -h|--help) sed -n '3,17p' "$0"; exit 0 ;;
        *) echo "bench.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done

scripts/setup.sh libgmime-3.0-dev libmimetic-dev python3

generator=${GEN_WORKLOADS:-$project/../shared/bench/gen_workloads.py}
if [ ! -f "$generator" ]; then
    echo "bench.sh: workload generator not found at $generator (set GEN_WORKLOADS)" >&2
    exit 1
fi
seed=${BENCH_SEED:-}
scale=${BENCH_SCALE:-1.0}
cache=${BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/envolo-bench}
data="$cache/seed-${seed:-default}-scale-$scale"
declare -A dir_of=([W1]=W1-inbox [W2]=W2-attachments [W3]=W3-nested [W4]=W4-news)
IFS=, read -r -a workload_keys <<< "$workloads"
IFS=, read -r -a task_names <<< "$tasks"
missing=()
for key in "${workload_keys[@]}"; do
    [ -n "${dir_of[$key]:-}" ] || { echo "bench.sh: unknown workload $key" >&2; exit 2; }
    [ -f "$data/${dir_of[$key]}/manifest.json" ] || missing+=("$key")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Generating workloads ${missing[*]} into $data"
    gen_args=("$data" --only "$(IFS=,; echo "${missing[*]}")" --scale "$scale")
    [ -n "$seed" ] && gen_args+=(--seed "$seed")
    python3 "$generator" "${gen_args[@]}"
fi

build_dir=${BUILD_DIR:-build-bench}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DENVOLO_BUILD_BENCH=ON \
    -DENVOLO_BUILD_TESTS=OFF -DENVOLO_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build_dir" --parallel "${JOBS:-6}" --target envolo_bench gmime_bench mimetic_bench
envolo=$build_dir/bench/envolo_bench
gmime=$build_dir/bench/gmime_bench
mimetic=$build_dir/bench/mimetic_bench

results=$(mktemp)
trap 'rm -f "$results"' EXIT
for key in "${workload_keys[@]}"; do
    for task in "${task_names[@]}"; do
        for ((pair = 1; pair <= pairs; pair++)); do
            for program in "$envolo" "$gmime" "$mimetic"; do
                line=$("$program" --min-time "$min_time" "$task" "$data/${dir_of[$key]}" | grep '^RESULT')
                echo "$line" >> "$results"
                echo "$line" | sed 's/^RESULT //' >&2
            done
        done
    done
done

python3 - "$results" "$data" <<'EOF'
import json, os, statistics, sys
runs = {}
order = []
for line in open(sys.argv[1]):
    fields = dict(kv.split("=", 1) for kv in line.split()[1:])
    row = (fields["workload"], fields["task"])
    if row not in order:
        order.append(row)
    runs.setdefault((row, fields["library"]), []).append(fields)

def median(row, library, key):
    values = [float(f[key]) for f in runs.get((row, library), [])]
    return statistics.median(values) if values else None

def cell(value, fmt):
    return fmt % value if value is not None else "-"

print()
for workload in sorted({row[0] for row in order}):
    manifest = os.path.join(sys.argv[2], workload, "manifest.json")
    if os.path.exists(manifest):
        m = json.load(open(manifest))
        print("%-16s %6d files %7.1f MB  seed %s scale %s  sha256 %s" % (
            workload, m["files"], m["total_bytes"] / 1e6, m["seed"], m["scale"], m["sha256"][:16]))
def ratio(a, b):
    return a / b if a is not None and b else None

def above_loaded(row, library):
    peak, loaded = median(row, library, "peak_rss_mb"), median(row, library, "loaded_rss_mb")
    return peak - loaded if peak is not None and loaded is not None else None

def table(header, widths, rows):
    print("  ".join(h.ljust(w) if i < 2 else h.rjust(w) for i, (h, w) in enumerate(zip(header, widths))))
    for cells in rows:
        print("  ".join(c.ljust(w) if i < 2 else c.rjust(w) for i, (c, w) in enumerate(zip(cells, widths))))

print("Medians of %d run(s) per cell; ratio = Envolo / GMime, / mimetic (above 1: Envolo"
      " faster)." % max(len(v) for v in runs.values()))
rows = []
for row in order:
    e, g = median(row, "envolo", "mb_per_s"), median(row, "gmime", "mb_per_s")
    m = median(row, "mimetic", "mb_per_s")
    em, gm = median(row, "envolo", "msgs_per_s"), median(row, "gmime", "msgs_per_s")
    rows.append((row[0], row[1], cell(e, "%.1f"), cell(g, "%.1f"), cell(ratio(e, g), "%.2f"),
                 cell(m, "%.1f"), cell(ratio(e, m), "%.2f"), cell(em, "%.0f"), cell(gm, "%.0f")))
table(("workload", "task", "Envolo MB/s", "GMime MB/s", "÷GMime", "mimetic MB/s", "÷mimetic",
       "Envolo msg/s", "GMime msg/s"), (16, 10, 12, 11, 7, 12, 8, 13, 12), rows)

# Memory: page faults of one timed pass, and the peak RSS above what the loaded workload holds,
# against the largest message of the workload.
print()
print("Memory (page faults per timed pass and per whole run of the program; peak RSS above the"
      " loaded bytes, MB):")
rows = []
for row in order:
    ef, gf = median(row, "envolo", "faults_per_pass"), median(row, "gmime", "faults_per_pass")
    er, gr = median(row, "envolo", "run_faults"), median(row, "gmime", "run_faults")
    ea, ga = above_loaded(row, "envolo"), above_loaded(row, "gmime")
    rows.append((row[0], row[1], cell(ef, "%.0f"), cell(gf, "%.0f"), cell(er, "%.0f"),
                 cell(gr, "%.0f"), cell(ratio(er, gr), "%.2f"), cell(ea, "%.1f"), cell(ga, "%.1f"),
                 cell(median(row, "envolo", "largest_mb"), "%.1f")))
table(("workload", "task", "E faults/pass", "G faults/pass", "E faults/run", "G faults/run",
       "ratio", "E peak+", "G peak+", "largest msg"), (16, 10, 13, 13, 12, 12, 6, 8, 8, 11), rows)

# On a shared or virtual machine single passes are often slowed by other load; the fastest
# pass of each run shows what the code itself can do.
print()
print("Fastest pass (median over runs of each run's fastest pass):")
rows = []
for row in order:
    e, g = median(row, "envolo", "best_mb_per_s"), median(row, "gmime", "best_mb_per_s")
    m = median(row, "mimetic", "best_mb_per_s")
    rows.append((row[0], row[1], cell(e, "%.1f"), cell(g, "%.1f"), cell(ratio(e, g), "%.2f"),
                 cell(m, "%.1f"), cell(ratio(e, m), "%.2f")))
table(("workload", "task", "Envolo MB/s", "GMime MB/s", "÷GMime", "mimetic MB/s", "÷mimetic"),
      (16, 10, 12, 11, 7, 12, 8), rows)

# The work both did, so a fast row can be checked not to be one that skipped work.
print()
print("Work per pass (full: leaves and decoded MB; roundtrip: MB written):")
for row in order:
    if row[1] not in ("full", "roundtrip"):
        continue
    def work(library):
        f = runs.get((row, library))
        if not f:
            return "-"
        f = f[-1]
        if row[1] == "full":
            return "%s leaves, %.1f MB" % (f["leaves"], int(f["decoded_bytes"]) / 1e6)
        return "%.1f MB" % (int(f["output_bytes"]) / 1e6)
    print("%-16s %-10s Envolo %-24s GMime %-24s mimetic %s" % (
        row[0], row[1], work("envolo"), work("gmime"), work("mimetic")))
EOF

if [ "$micro" = 1 ]; then
    cmake --build "$build_dir" --parallel "${JOBS:-6}"
    for program in "$build_dir"/bench/bench_*; do
        [ -f "$program" ] && [ -x "$program" ] || continue
        echo
        "$program" | grep -v -E '^(PASS   |Config:|\*{9}|Totals:)'
    done
fi

if [ "$threads" = 1 ]; then
    # The tool is needed for scan; the workloads' mbox and maildir are made beside them.
    cmake -S . -B "$build_dir" -DENVOLO_BUILD_TOOLS=ON >/dev/null
    cmake --build "$build_dir" --parallel "${JOBS:-6}" --target threads_bench envolo
    for task in parse full; do
        echo
        "$build_dir/bench/threads_bench" --rounds "$pairs" --min-time "$min_time" "$task" \
            "$data/${dir_of[W1]}" | grep -v '^RESULT'
    done
    echo
    bench/scan_bench.sh "$build_dir/tools/envolo/envolo" "$data/${dir_of[W1]}" "$pairs" 2>/dev/null
fi
