#!/usr/bin/env bash
# Peak memory and time of whole runs on large corpora.
#
#   bench/memory.sh [BUILD_DIR] [SIZE_MB] [DETAIL_MB]
#
# Makes a SIZE_MB mixed corpus (default 1024) and reports the peak resident
# set of the aggregate report in text and JSON; then runs --details on a
# DETAIL_MB corpus (default 64) and on its first half: the memory the detail
# report adds per code point is the slope between the two runs, so fixed
# costs (tables touched, buffers) do not count.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
size=${2:-1024}
detail=${3:-64}
bin="$build/tallix"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 ../shared/bench/mkcorpus.py "$size" "$work/big.txt" --mix mixed
# The larger detail corpus is the smaller one twice, so both touch the same
# table pages and hold the same distinct code points.
python3 ../shared/bench/mkcorpus.py "$((detail / 2))" "$work/half.txt" --mix mixed
cat "$work/half.txt" "$work/half.txt" >"$work/detail.txt"

peak() {  # peak KiB and seconds of one run, output discarded
    /usr/bin/time -f "%M %e" "$@" 2>&1 >/dev/null | tail -1
}

read -r kib secs < <(peak "$bin" "$work/big.txt")
echo "aggregate text, ${size} MiB: peak ${kib} KiB, ${secs} s"
read -r kib secs < <(peak "$bin" --json "$work/big.txt")
echo "aggregate JSON, ${size} MiB: peak ${kib} KiB, ${secs} s"

chars() { "$bin" --json "$1" 2>/dev/null | sed -n 's/.*"chars":\([0-9]*\).*/\1/p'; }
n_half=$(chars "$work/half.txt")
n_full=$(chars "$work/detail.txt")
read -r kib_half _ < <(peak "$bin" --details --json "$work/half.txt")
read -r kib_full secs < <(peak "$bin" --details --json "$work/detail.txt")
echo "details JSON, $((detail / 2)) MiB (${n_half} code points): peak ${kib_half} KiB"
echo "details JSON, ${detail} MiB (${n_full} code points): peak ${kib_full} KiB, ${secs} s"
awk -v a="$kib_half" -v b="$kib_full" -v m="$n_half" -v n="$n_full" \
    'BEGIN { printf "details add %.2f bytes per code point\n", (b - a) * 1024 / (n - m) }'
