#!/usr/bin/env bash
# tallix against ICU and utf8proc on the same text in the same run: NFC and
# grapheme clusters through bench_peers (the libraries' own calls, on text in
# memory), and `tallix --segments=graphemes` as a whole run. Called by
# bench/run.sh once its corpora are made; prints a Markdown table.
#
#   bench/peers.sh BUILD-DIR CORPUS-DIR [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
corpus=$2
runs=${3:-5}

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
    "$build/bench_peers" "$runs" "$name" "$file"
done

# A whole run writing JSON Lines, output thrown away: the median of RUNS
# after one warm-up.
python3 - "$build/tallix" "$corpus/mixed.txt" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
tallix, path, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
argv = [tallix, "-j1", "--segments=graphemes", path]
def once():
    start = time.monotonic()
    subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
    return time.monotonic() - start
once()
median = statistics.median(once() for _ in range(runs))
print(f"| mixed | `tallix --segments=graphemes` (whole run, JSON Lines) | {os.path.getsize(path) / 1e6 / median:.0f} | | |")
PY
