#!/usr/bin/env python3
"""The Dask example against a single run: a LocalCluster of two workers on the
loopback address shards a folder of generated files, and the merged report
must equal one run of tallix over the same files, byte for byte, in text and
JSON and per file.

    dask_test.py TALLIX_BINARY EXAMPLE_SCRIPT

Skips (exit 77) when Python's distributed package is not installed.
"""

import os
import random
import subprocess
import sys
import tempfile


def main(tallix, script):
    try:
        import distributed  # noqa: F401
    except ImportError:
        print("dask_test: skipped: python3-distributed is not installed")
        return 77

    rng = random.Random(20261217)
    palette = ["a", "Z", " ", "\n", "\r\n", "\u00e9", "\u03a9", "\u4e2d", "\U0001F600", "\u0301", "7", "\u0378"]
    with tempfile.TemporaryDirectory(prefix="tallix-dask-test-") as tmp:
        names = []
        for i in range(23):
            text = "".join(rng.choice(palette) for _ in range(rng.randint(0, 300)))
            name = os.path.join(tmp, "file %02d.txt" % i)  # a space: names go as arguments, not through a shell
            with open(name, "w", encoding="utf-8", newline="") as out:
                out.write(text)
            names.append(name)

        failures = 0
        for options in ([], ["--json"], ["--per-file"], ["--per-file", "--json"]):
            single = subprocess.run([tallix, *options, "--", *names], capture_output=True, check=False)
            sharded = subprocess.run(
                [sys.executable, script, "--workers", "2", "--shards", "5", "--tallix", tallix, *options,
                 os.path.join(tmp, "file *.txt")],
                capture_output=True, check=False)
            same = (single.stdout == sharded.stdout and single.returncode == sharded.returncode)
            print("dask_test: %-22s %s" % (" ".join(options) or "(text)", "same" if same else "DIFFERENT"))
            if not same:
                failures += 1
                print("single status %d, sharded status %d" % (single.returncode, sharded.returncode))
                print("sharded stderr:\n" + sharded.stderr.decode(errors="replace")[-3000:])
        return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
