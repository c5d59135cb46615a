#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The check of many documents (bench/run's batch block): for each set of generated documents, the time of
reading them one after another in one process (tavrel-batch read, the floor; also with a DocumentReport, the
library's work of a check), of tavrel-inspect --check -j 1 and -j 8, and of tavrel.check_many(jobs=8) in this process; the tool's peak resident memory for the whole set
and for a tenth of it. Medians of alternated repetitions; one JSON object per set on stdout.

    batch_check.py BUILD DATA REPETITIONS COUNTxNODES...
"""

import json
import os
import statistics
import subprocess
import sys
import time

import tavrel


def timed(command):
    """The wall time (ms) of a command run to its end."""
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    return (time.perf_counter() - start) * 1e3


def peak(batch, command):
    """The peak resident memory (KiB) of a command: measured by tavrel-batch, whose own is small, since a
    child's peak starts from that of the process it was forked from."""
    out = subprocess.run([batch, "peak", *command], check=True, capture_output=True, text=True).stdout
    row = json.loads(out)
    assert row["status"] == 0, command
    return row["peak_kib"]


def main(build, data, repetitions, sets):
    tool = os.path.join(build, "tools", "tavrel-inspect")
    batch = os.path.join(build, "bench", "tavrel-batch")
    processors = len(os.sched_getaffinity(0))
    for kind in sets:
        count, nodes = (int(part) for part in kind.split("x"))
        folder = os.path.join(data, f"batch-{kind}")
        os.makedirs(folder, exist_ok=True)
        subprocess.run([batch, "gen", folder, str(count), str(nodes), "20240607"], check=True)
        tenth = os.path.join(data, f"batch-{kind}.tenth")
        with open(tenth, "w") as listing:
            listing.writelines(path + "\n" for path in sorted(tavrel.documents([folder]))[: count // 10])
        times = {"read": [], "read_report": [], "j1": [], "j8": [], "many": []}
        rss = {"j1": 0, "j8": 0, "j1_tenth": 0}
        for _ in range(repetitions):
            # The floors are timed as the commands are: the whole process.
            for key, extra in (("read", []), ("read_report", ["--report"])):
                start = time.perf_counter()
                out = subprocess.run([batch, "read", folder, *extra], check=True, capture_output=True,
                                     text=True).stdout
                times[key].append((time.perf_counter() - start) * 1e3)
                assert json.loads(out)["files"] == count
            for jobs in ("1", "8"):
                times["j" + jobs].append(timed([tool, "--check", "-j", jobs, folder]))
            start = time.perf_counter()
            results = tavrel.check_many([folder], jobs=8)
            times["many"].append((time.perf_counter() - start) * 1e3)
            assert len(results) == count and all(r.status == "clean" for r in results)
        # Memory once: the tool's process at -j 1, and with -j 8 the largest of it and its workers.
        rss["j1"] = peak(batch, [tool, "--check", "-j", "1", folder])
        rss["j8"] = peak(batch, [tool, "--check", "-j", "8", folder])
        rss["j1_tenth"] = peak(batch, [tool, "--check", "-j", "1", "--files-from", tenth])
        row = {"set": kind, "count": count, "nodes": nodes, "processors": processors,
               "load": os.getloadavg()[0], "bytes": sum(os.path.getsize(p) for p in tavrel.documents([folder]))}
        row.update({f"{key}_ms": statistics.median(values) for key, values in times.items()})
        row.update({f"rss_{key}_kib": value for key, value in rss.items()})
        print(json.dumps(row), flush=True)
        subprocess.run(["rm", "-rf", folder, tenth], check=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:])
