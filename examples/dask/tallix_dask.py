#!/usr/bin/python3
"""Run tallix over more text than one machine holds, on a Dask cluster.

The inputs (files, or glob patterns) are cut into shards of consecutive
files. Each shard runs `tallix --partial` on a worker of a Dask
`distributed.Client`; the partial documents come back in shard order and
`tallix --merge` prints the report one run over all the inputs, in that
order, would have printed.

    tallix_dask.py [--scheduler=ADDRESS] [--workers N] [--shards N]
                   [--tallix PATH] [REPORT OPTIONS] FILE-OR-GLOB ...

Glob patterns are expanded here, `**` across any depth of folders
('corpus/**/*.md'); quote them so that the shell leaves them alone.

With --scheduler=ADDRESS (tcp://host:8786) the shards run on that running
cluster; without it a LocalCluster of --workers processes on this machine
is started (on the loopback address) and stopped at the end. The workers
must see the same files under the same names, and a tallix binary at
--tallix (default: `tallix` on their PATH).

It runs on the system's Python, with Debian's python3-distributed
(apt-get install python3-distributed); run it as `python3 tallix_dask.py`
to use another Python that has the distributed package.

Report options go to the merge: --json, --per-file, --summary, --measure
(which the partial runs get too, with --ambiguous=WIDTH). Options of the
reading go to every partial run: --encoding=NAME, -k/--keep-going.
The exit status is tallix's: 0, or 1 when a partial run or the merge
failed. File names are passed as arguments, never through a shell.
"""

import argparse
import glob
import os
import subprocess
import sys
import tempfile

REPORT_FLAGS = ("--json", "--per-file", "--summary", "--measure")
READ_FLAGS = ("-k", "--keep-going")


def run_partial(tallix, read_options, files):
    """Runs one shard on a worker: (exit status, partial document, stderr)."""
    done = subprocess.run([tallix, "--partial", *read_options, "--", *files], capture_output=True, check=False)
    return done.returncode, done.stdout, done.stderr


def expand(patterns):
    names = []
    for pattern in patterns:
        matches = sorted(glob.glob(pattern, recursive=True)) if glob.has_magic(pattern) else [pattern]
        names.extend(matches)
    return names


def shards_of(names, count):
    count = max(1, min(count, len(names)))
    size, extra = divmod(len(names), count)
    out, at = [], 0
    for i in range(count):
        take = size + (1 if i < extra else 0)
        out.append(names[at:at + take])
        at += take
    return out


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scheduler", help="address of a running Dask scheduler")
    parser.add_argument("--workers", type=int, default=2, help="workers of the local cluster (default 2)")
    parser.add_argument("--shards", type=int, default=0, help="shards (default: four per worker)")
    parser.add_argument("--tallix", default="tallix", help="the tallix binary the workers run")
    parser.add_argument("--encoding")
    parser.add_argument("--ambiguous", choices=("narrow", "wide"))
    args, rest = parser.parse_known_args(argv)

    report_options = [a for a in rest if a in REPORT_FLAGS]
    read_options = [a for a in rest if a in READ_FLAGS]
    if "--measure" in report_options:
        read_options.append("--measure")  # the partial runs keep what the measures need
    if args.encoding:
        read_options.append("--encoding=" + args.encoding)
    if args.ambiguous:
        read_options.append("--ambiguous=" + args.ambiguous)
    patterns = [a for a in rest if a not in REPORT_FLAGS and a not in READ_FLAGS]
    unknown = [a for a in patterns if a.startswith("-") and a != "-"]
    if unknown:
        parser.error("unknown option " + unknown[0])
    names = expand(patterns)
    if not names:
        parser.error("no input files")

    try:
        # Imported here: --help and the checks above work without Dask.
        from distributed import Client, LocalCluster
    except ImportError:
        sys.stderr.write("tallix_dask.py: the Python package 'distributed' is missing for %s; install the Debian "
                         "package python3-distributed (apt-get install python3-distributed)\n" % sys.executable)
        return 1

    cluster = None
    if args.scheduler:
        client = Client(args.scheduler)
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, host="127.0.0.1",
                               dashboard_address=None, processes=True)
        client = Client(cluster)
    try:
        shards = shards_of(names, args.shards or 4 * max(1, args.workers))
        futures = [client.submit(run_partial, args.tallix, read_options, shard, pure=False) for shard in shards]
        results = client.gather(futures)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()

    status = 0
    with tempfile.TemporaryDirectory(prefix="tallix-dask-") as tmp:
        documents = []
        for index, (code, document, errors) in enumerate(results):
            sys.stderr.buffer.write(errors)
            if code != 0:
                status = 1
            if not document:
                # A shard that failed outright (no --keep-going) has no
                # document: the merged report would leave its inputs out.
                return 1
            path = os.path.join(tmp, "shard-%06d.json" % index)
            with open(path, "wb") as out:
                out.write(document)
            documents.append(path)
        sys.stdout.flush()
        merged = subprocess.run([args.tallix, *report_options, "--merge", "--", *documents], check=False)
    return merged.returncode or status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
