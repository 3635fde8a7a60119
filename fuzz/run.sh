#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a fixed
# number of inputs, starting from a copy of its committed seed corpus
# (fuzz/corpus/<target>/), so the committed corpus never grows here. Any
# crash, sanitizer report, leak, time-out or failed check fails the script.
#
#   fuzz/run.sh [build-dir]
#
# A build folder already configured with TALLIX_FUZZ=ON (say the sanitizer
# build of .ci/run, which builds the tests and the fuzz targets from the same
# instrumented libraries) is used as it is; any other is configured here.
#
# Settings from the environment:
#   FUZZ_RUNS     inputs per target (default: 200000 for the cheap decode,
#                 options and policy targets, 50000 for the filters, 20000 for
#                 the whole run, 3000 for the baseline reader, which writes and
#                 reads back a document each time)
#   FUZZ_TIMEOUT  seconds one input may take before it counts as a hang (default 10)
#   FUZZ_JOBS     build jobs, and targets fuzzed at once (default 2; each
#                 fuzzer runs on one core)
#   FUZZ_CXXFLAGS the compiler flags of the build (default: -O1 with line tables)
#   FUZZ_SEED     the fuzzer's random seed (default 1, so that a run is
#                 repeatable; 0 lets the fuzzer pick one)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build-fuzz}")
timeout=${FUZZ_TIMEOUT:-10}
cores=${FUZZ_JOBS:-2}
seed=${FUZZ_SEED:-1}

# Optimized enough for the fixed number of inputs, with line tables for the
# reports; full debug information would double the build.
if ! grep -qs '^TALLIX_FUZZ:BOOL=ON$' "$build/CMakeCache.txt"; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=${FUZZ_CXXFLAGS:--O1 -gline-tables-only -DNDEBUG}" \
        -DTALLIX_FUZZ=ON -DTALLIX_TESTS=OFF -DTALLIX_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target fuzz -j "$cores"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One target: its log and its findings in a folder of its own, its verdict
# in $dir/result. Several run at once, each on one core.
fuzz_one() {  # target name runs dir
    local target=$1 name=$2 runs=$3 dir=$4
    local corpus=$dir/corpus
    mkdir -p "$corpus"
    if [[ -d "$root/fuzz/corpus/$name" ]]; then
        cp -R "$root/fuzz/corpus/$name/." "$corpus/"
    fi
    local dict=()
    if [[ -f "$root/fuzz/$name.dict" ]]; then
        dict=(-dict="$root/fuzz/$name.dict")
    fi
    local start=$SECONDS
    # Findings (crash-*, timeout-*, leak-*) land in the target's folder and
    # are shown by the fuzzer's own report; the log keeps that report.
    if (cd "$dir" && "$target" -runs="$runs" -seed="$seed" -timeout="$timeout" -rss_limit_mb=2048 \
            -print_final_stats=1 "${dict[@]}" "$corpus" >"$dir/log" 2>&1); then
        echo "passed in $((SECONDS - start))s ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$dir/log" | grep -o '[0-9]*$') inputs)" >"$dir/result"
    else
        echo "FAILED" >"$dir/result"
    fi
}

names=()
for target in "$build"/fuzz/fuzz_*; do
    [[ -x "$target" ]] || continue
    name=${target##*/fuzz_}
    case $name in
        decode|options|policy) runs=${FUZZ_RUNS:-200000} ;;
        filter) runs=${FUZZ_RUNS:-50000} ;;
        baseline) runs=${FUZZ_RUNS:-3000} ;;
        *) runs=${FUZZ_RUNS:-20000} ;;
    esac
    while (($(jobs -rp | wc -l) >= cores)); do
        wait -n || true
    done
    echo "fuzz: $name, $runs runs"
    mkdir -p "$work/$name"
    fuzz_one "$target" "$name" "$runs" "$work/$name" &
    names+=("$name")
done
wait

status=0
for name in "${names[@]}"; do
    result=$(cat "$work/$name/result" 2>/dev/null || echo "FAILED")
    if [[ $result != FAILED ]]; then
        echo "fuzz: $name $result"
        continue
    fi
    echo "fuzz: $name FAILED; the fuzzer's report:" >&2
    tail -n 60 "$work/$name/log" >&2
    # Kept beside the build, to be replayed with: fuzz_<target> <file>
    mkdir -p "$build/findings"
    for f in "$work/$name"/crash-* "$work/$name"/timeout-* "$work/$name"/leak-* "$work/$name"/oom-*; do
        [[ -e "$f" ]] || continue
        cp "$f" "$build/findings/$name-${f##*/}"
        echo "fuzz: finding $build/findings/$name-${f##*/}, bytes in hex:" >&2
        od -An -tx1 "$f" | head -n 20 >&2
    done
    status=1
done
exit $status
