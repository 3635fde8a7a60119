#!/usr/bin/env bash
# The whole benchmark in one command: a Release build, the corpora, tallix in
# each mode on one thread and on all, the peers on the same files, and a
# table of medians, throughput, peak memory and ratios on standard output;
# then tallix against ICU and utf8proc (bench/peers.sh).
#
#   bench/run.sh [build-dir]       (default: build-bench)
#   SIZE_MB=100 RUNS=5 CORPUS_DIR=/tmp/tallix-bench bench/run.sh
#
# The corpora come from mkcorpus.py beside the UCD files (MKCORPUS overrides
# its path) and are made once per size.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-bench}
[[ "$build" = /* ]] || build="$root/$build"
size=${SIZE_MB:-100}
runs=${RUNS:-5}
corpus=${CORPUS_DIR:-${TMPDIR:-/tmp}/tallix-bench-$size}
mkcorpus=${MKCORPUS:-$root/../shared/bench/mkcorpus.py}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTALLIX_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target tallix >/dev/null

mkdir -p "$corpus"
make_corpus() {  # name mix
    [[ -s "$corpus/$1" ]] || python3 "$mkcorpus" --mix "$2" "$size" "$corpus/$1"
}
make_corpus mixed.txt mixed
make_corpus latin.txt ascii
make_corpus cjk.txt cjk
make_corpus emoji.txt emoji
python3 - "$corpus" "$size" <<'PY'
import os, random, sys
corpus, size = sys.argv[1], int(sys.argv[2])
def made(name):
    return os.path.exists(os.path.join(corpus, name)) and os.path.getsize(os.path.join(corpus, name)) > 0
if not made("pure-ascii.txt"):
    rng = random.Random(1)
    words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(1, 9))) for _ in range(5000)]
    lines, n = [], 0
    while n < size << 20:
        line = " ".join(rng.choice(words) for _ in range(12)) + ".\n"
        lines.append(line)
        n += len(line)
    open(os.path.join(corpus, "pure-ascii.txt"), "w").write("".join(lines)[: size << 20])
text = None
for name, codec, chars in (("mixed-utf16.txt", "utf-16", size << 17), ("mixed-utf32.txt", "utf-32", size << 16),
                           ("mixed-1mb.txt", "utf-8", 1 << 19)):
    if made(name):
        continue
    if text is None:
        text = open(os.path.join(corpus, "mixed.txt"), encoding="utf-8").read(size << 18)
    data = text[:chars].encode(codec)
    if name == "mixed-1mb.txt":
        data = data[: 1 << 20].decode("utf-8", "ignore").encode("utf-8")
    open(os.path.join(corpus, name), "wb").write(data)
PY
# A Latin-1 corpus for the legacy encodings read through iconv: the Latin
# text converted once, characters Latin-1 lacks dropped.
[[ -s "$corpus/latin1.txt" ]] || iconv -c -f UTF-8 -t ISO-8859-1 "$corpus/latin.txt" > "$corpus/latin1.txt" || true

python3 "$root/bench/run.py" "$build/tallix" "$corpus" "$runs"
"$root/bench/peers.sh" "$build" "$corpus" "$runs"
