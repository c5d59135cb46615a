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


def timed(command, stdin=None):
    """Wall time (ms) and peak resident memory (KiB) of a command run to its end."""
    start = time.perf_counter()
    process = subprocess.Popen(command, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = (time.perf_counter() - start) * 1e3
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        sys.exit(f"batch_check.py: {command} ended with {process.returncode}: {process.stderr.read().decode()}")
    return elapsed, usage.ru_maxrss


def main(build, data, repetitions, sets):
    tool = os.path.join(build, "tools", "tavrel-inspect")
    batch = os.path.join(build, "bench", "tavrel-batch")
    processors = len(os.sched_getaffinity(0))
    for spec in sets:
        count, nodes = (int(part) for part in spec.split("x"))
        folder = os.path.join(data, f"batch-{spec}")
        os.makedirs(folder, exist_ok=True)
        subprocess.run([batch, "gen", folder, str(count), str(nodes), "20240607"], check=True)
        tenth = os.path.join(data, f"batch-{spec}.tenth")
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
                elapsed, peak = timed([tool, "--check", "-j", jobs, folder])
                times["j" + jobs].append(elapsed)
                rss["j" + jobs] = max(rss["j" + jobs], peak)
            start = time.perf_counter()
            results = tavrel.check_many([folder], jobs=8)
            times["many"].append((time.perf_counter() - start) * 1e3)
            assert len(results) == count and all(r.status == "clean" for r in results)
            rss["j1_tenth"] = max(rss["j1_tenth"], timed([tool, "--check", "-j", "1", "--files-from", tenth])[1])
        row = {"set": spec, "count": count, "nodes": nodes, "processors": processors,
               "load": os.getloadavg()[0], "bytes": sum(os.path.getsize(p) for p in tavrel.documents([folder]))}
        row.update({f"{key}_ms": statistics.median(values) for key, values in times.items()})
        row.update({f"rss_{key}_kib": value for key, value in rss.items()})
        print(json.dumps(row), flush=True)
        subprocess.run(["rm", "-rf", folder, tenth], check=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4:])
