#!/usr/bin/env bash
# tallix against ICU and utf8proc on the same text in the same run: NFC and
# grapheme clusters through bench_peers (the libraries' own calls, on text in
# memory), and `tallix --segments=graphemes` as a whole run. Called by
# bench/run.sh once its corpora are made; prints a Markdown table.
#
#   bench/peers.sh BUILD-DIR CORPUS-DIR [RUNS]
#
# The library calls run on one core (with taskset, where there is one), as
# does the first whole run; the second takes every core.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
corpus=$2
runs=${3:-5}
pin=$(command -v taskset || true)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALLIX_BENCH_PEERS=ON >/dev/null
cmake --build "$build" -j2 --target tallix bench_peers >/dev/null

# The mixed corpus in NFD, for normalization that has work to do.
[[ -s "$corpus/mixed-nfd.txt" ]] || python3 - "$corpus" <<'PY'
import os, sys, unicodedata
corpus = sys.argv[1]
with open(os.path.join(corpus, "mixed.txt"), encoding="utf-8") as f:
    text = f.read()
with open(os.path.join(corpus, "mixed-nfd.txt"), "w", encoding="utf-8") as f:
    f.write(unicodedata.normalize("NFD", text))
PY

echo
echo "| input | operation | tallix MB/s | ICU MB/s | utf8proc MB/s |"
echo "|---|---|---:|---:|---:|"
for pair in mixed:mixed.txt mixed-nfd:mixed-nfd.txt ascii:pure-ascii.txt latin:latin.txt cjk:cjk.txt emoji:emoji.txt; do
    name=${pair%%:*}
    file=$corpus/${pair#*:}
    [[ -s "$file" ]] || continue
    ${pin:+"$pin" -c 1} "$build/bench_peers" "$runs" "$name" "$file"
done

# A whole run writing JSON Lines, output thrown away: the median of RUNS
# after one warm-up, on one core and on every core.
python3 - "$build/tallix" "$corpus/mixed.txt" "$runs" "$pin" <<'PY'
import os, statistics, subprocess, sys, time
tallix, path, runs, pin = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
def rate(argv):
    def once():
        start = time.monotonic()
        subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        return time.monotonic() - start
    once()
    return os.path.getsize(path) / 1e6 / statistics.median(once() for _ in range(runs))
one = [pin, "-c", "1"] if pin else []
print(f"| mixed | `tallix -j1 --segments=graphemes` (whole run, JSON Lines, one core) | {rate(one + [tallix, '-j1', '--segments=graphemes', path]):.0f} | | |")
print(f"| mixed | `tallix --segments=graphemes` (whole run, JSON Lines, {os.cpu_count()} cores) | {rate([tallix, '--segments=graphemes', path]):.0f} | | |")
PY
