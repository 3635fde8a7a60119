#!/usr/bin/env python3
"""The Dask example against a single run, run as a user runs it: the script
is executed as a program (its own #! line picks the Python), over a nested
folder of generated files named by a recursive glob. The merged report must
equal one run of tallix over the same files, byte for byte, in text and JSON,
per file and with the measures; once on a LocalCluster the script starts, once
on a running scheduler given with --scheduler=ADDRESS. Without the
distributed package the script says which Debian package to install.

    dask_test.py TALLIX_BINARY EXAMPLE_SCRIPT

Skips (exit 77), saying so, when the script's Python has no distributed
package (Debian: python3-distributed).
"""

import os
import random
import subprocess
import sys
import tempfile


def interpreter(script):
    """The program of the script's #! line."""
    with open(script, "rb") as f:
        first = f.readline().decode().strip()
    return first[2:].split()[0] if first.startswith("#!") else sys.executable


def main(tallix, script):
    python = interpreter(script)
    has = subprocess.run([python, "-c", "import distributed"], capture_output=True, check=False)
    if has.returncode != 0:
        print("dask_test: skipped: %s has no distributed package; install python3-distributed" % python)
        return 77
    if not os.access(script, os.X_OK):
        print("dask_test: %s is not executable" % script)
        return 1

    failures = 0

    def expect(what, same, detail=""):
        nonlocal failures
        print("dask_test: %-32s %s" % (what, "ok" if same else "FAILED"))
        if not same:
            failures += 1
            print(detail)

    rng = random.Random(20261217)
    palette = ["a", "Z", " ", "\n", "\r\n", "\u00e9", "\u03a9", "\u4e2d", "\U0001F600", "\u0301", "7", "\u0378"]
    with tempfile.TemporaryDirectory(prefix="tallix-dask-test-") as tmp:
        names = []
        # Files at several depths; a space in the names: they go as
        # arguments, never through a shell.
        folders = ["", "one", os.path.join("one", "two"), os.path.join("three", "four", "five")]
        for i in range(23):
            folder = os.path.join(tmp, "corpus", folders[i % len(folders)])
            os.makedirs(folder, exist_ok=True)
            text = "".join(rng.choice(palette) for _ in range(rng.randint(0, 300)))
            name = os.path.join(folder, "file %02d.txt" % i)
            with open(name, "w", encoding="utf-8", newline="") as out:
                out.write(text)
            names.append(name)
        names.sort()  # the order of the expanded glob
        pattern = os.path.join(tmp, "corpus", "**", "*.txt")

        for options in ([], ["--json"], ["--per-file"], ["--per-file", "--json"], ["--measure", "--json"]):
            single = subprocess.run([tallix, *options, "--", *names], capture_output=True, check=False)
            sharded = subprocess.run(
                [script, "--workers", "2", "--shards", "5", "--tallix", tallix, *options, pattern],
                capture_output=True, check=False)
            expect(" ".join(options) or "(text)",
                   single.stdout == sharded.stdout and single.returncode == sharded.returncode,
                   "single status %d, sharded status %d\nsharded stderr:\n%s" %
                   (single.returncode, sharded.returncode, sharded.stderr.decode(errors="replace")[-3000:]))

        # A running cluster, named by its address.
        from distributed import LocalCluster
        with LocalCluster(n_workers=1, threads_per_worker=1, host="127.0.0.1", dashboard_address=None,
                          protocol="tcp", processes=True) as cluster:
            single = subprocess.run([tallix, "--json", "--", *names], capture_output=True, check=False)
            sharded = subprocess.run(
                [script, "--scheduler=" + cluster.scheduler_address, "--tallix", tallix, "--json", pattern],
                capture_output=True, check=False)
            expect("--scheduler=ADDRESS --json", single.stdout == sharded.stdout and sharded.returncode == 0,
                   sharded.stderr.decode(errors="replace")[-3000:])

        # Without the package (the same Python, without its site folders).
        missing = subprocess.run([python, "-S", script, "--tallix", tallix, pattern], capture_output=True,
                                 check=False)
        expect("distributed missing", missing.returncode == 1 and missing.stdout == b"" and
               b"install the Debian package python3-distributed" in missing.stderr,
               missing.stderr.decode(errors="replace"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
