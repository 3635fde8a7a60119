#!/usr/bin/env python3
"""Times tallix and its peers on the benchmark corpora and prints a table:
median wall seconds, throughput, peak memory and ratios.

Each command runs RUNS times (after one warm-up run) with its output thrown
away; wall time is a monotonic clock around the child, peak memory the
child's maximum resident set (through GNU time where installed)."""
import os
import statistics
import subprocess
import sys
import tempfile
import time


GNU_TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None


def run_once(argv):
    """Wall seconds, peak resident MiB and exit status of one run. The peak
    comes from GNU time where it is installed: a child forked from this
    Python process would otherwise report Python's own resident set."""
    report = None
    if GNU_TIME:
        fd, report = tempfile.mkstemp()
        os.close(fd)
        argv = [GNU_TIME, "-q", "-f", "%M", "-o", report] + argv
    start = time.monotonic()
    proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    peak = usage.ru_maxrss / 1024.0
    if report:
        with open(report) as f:
            lines = [line for line in f.read().split() if line.isdigit()]
        os.unlink(report)
        if lines:
            peak = int(lines[-1]) / 1024.0
    return wall, peak, os.waitstatus_to_exitcode(status)


def measure(argv, runs):
    run_once(argv)  # warm-up: page cache, binary
    walls, peaks, codes = [], [], set()
    for _ in range(runs):
        wall, peak, code = run_once(argv)
        walls.append(wall)
        peaks.append(peak)
        codes.add(code)
    return statistics.median(walls), max(peaks), codes


def main():
    tallix, corpus_dir, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    jobs = os.cpu_count() or 1
    if hasattr(os, "sched_getaffinity"):
        jobs = len(os.sched_getaffinity(0))
    help_text = subprocess.run([tallix, "--help"], capture_output=True, text=True).stdout
    corpora = [("mixed", "mixed.txt"), ("ascii", "pure-ascii.txt"), ("latin", "latin.txt"), ("cjk", "cjk.txt"),
               ("emoji", "emoji.txt"), ("utf16", "mixed-utf16.txt"), ("utf32", "mixed-utf32.txt"),
               ("latin1", "latin1.txt")]
    # What a corpus needs said on the command line.
    given = {"latin1": ["--encoding=latin1"]}
    here = os.path.dirname(os.path.abspath(__file__))

    rows = []  # (corpus, command, size, median, peak, codes)

    def add(name, label, argv, path, n=runs):
        size = os.path.getsize(path)
        median, peak, codes = measure(argv, n)
        rows.append((name, label, size, median, peak, codes, n))
        print(f"  {name:6} {label:28} {median:8.3f} s", file=sys.stderr)

    for name, file in corpora:
        path = os.path.join(corpus_dir, file)
        extra = given.get(name, [])
        for j in sorted({1, jobs}):
            add(name, f"tallix -j{j}", [tallix, f"-j{j}", *extra, path], path)
            add(name, f"tallix -j{j} --json", [tallix, f"-j{j}", *extra, "--json", path], path)
            for mode in ("--check", "--measure"):
                if mode in help_text:
                    add(name, f"tallix -j{j} {mode}", [tallix, f"-j{j}", *extra, mode, path], path)
        if name.startswith("utf") or name in given:
            continue
        add(name, "wc -m", ["wc", "-m", path], path)
        add(name, "wc -l", ["wc", "-l", path], path)
        add(name, "iconv -t UTF-32", ["iconv", "-f", "UTF-8", "-t", "UTF-32", path], path)
        if name == "mixed":
            add(name, "python3 unicodedata", [sys.executable, os.path.join(here, "count_unicodedata.py"), path], path,
                1)
    details = os.path.join(corpus_dir, "mixed-1mb.txt")
    for j in sorted({1, jobs}):
        add("1 MB", f"tallix -j{j} --details --json", [tallix, f"-j{j}", "--details", "--json", details], details)

    base = {}
    for name, label, size, median, *_ in rows:
        if label == "tallix -j1 --json":
            base[name] = median
    wc = {name: median for name, label, _, median, *_ in rows if label == "wc -m"}

    print(f"| input | command | size MB | median s | GB/s | peak MiB | vs -j1 --json | vs wc -m |")
    print("|---|---|---:|---:|---:|---:|---:|---:|")
    for name, label, size, median, peak, codes, n in rows:
        rate = size / median / 1e9 if median > 0 else float("inf")
        vs_j1 = f"{base[name] / median:.2f}x" if name in base and label.startswith("tallix") else ""
        vs_wc = f"{wc[name] / median:.2f}x" if name in wc else ""
        note = "" if codes == {0} else f" (exit {sorted(codes)})"
        runs_note = "" if n == runs else f" ({n} run)"
        print(f"| {name} | `{label}`{note}{runs_note} | {size / 1e6:.1f} | {median:.3f} | {rate:.2f} | {peak:.1f} "
              f"| {vs_j1} | {vs_wc} |")
    print(f"\n{runs} runs each after a warm-up, medians; {jobs} CPUs available; "
          f"ratios above 1 mean faster than the reference.")


if __name__ == "__main__":
    main()
