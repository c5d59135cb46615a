#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Growth of every operation on every shape of bench/ShapeGenerator.h, measured from outside.

Each shape is made at 100 kB and 1 MB (and 10 MB where the 1 MB run takes under a second, so that the
figure is not startup alone); each operation runs in a process of its own, one at a time, and its CPU
time and peak resident memory are taken by tavrel-shapes measure. The growth factor per 10x of input is
(cost at the larger size / cost at the smaller) ** (1 / log10(size ratio)) for each step between sizes,
and the smaller one counts; linear is 10, and a case above 12 fails, as does a run past the time limit. --diff must also stay
within 3x the memory of reading both documents through the library with reports, as --diff reads a
document whose layout it cannot follow from its bytes (the read without a report, in pieces, holds far
less).

usage: shapes.py BUILD-DIR RESULTS.jsonl [SHAPE ...]
Environment: TAVREL_BENCH_SHAPES_BIG (0 leaves 10 MB out), TAVREL_BENCH_SHAPES_TIMEOUT (seconds, 60),
TAVREL_BENCH_SHAPES_ONLY (operations to run, comma-separated, such as "--diff,--diff --ignore-guids"),
TAVREL_BENCH_SHAPES_SIZES (bytes, comma-separated, 100000,1000000,10000000),
TAVREL_BENCH_SHAPES_INSTRUCTIONS (1: instructions counted by valgrind's callgrind in place of CPU seconds,
which a busy machine does not move; the memory is then valgrind's and not judged).
"""

import json
import math
import os
import re
import subprocess
import sys
import tempfile

SHAPES = None
COUNT_INSTRUCTIONS = os.environ.get("TAVREL_BENCH_SHAPES_INSTRUCTIONS", "0") == "1"
LIMIT = 12.0
DIFF_MEMORY = 3.0


def run(argv, timeout):
    """CPU seconds (user and system, which other work on the machine moves less than wall time) and peak
    RSS in bytes of one process, taken by tavrel-shapes measure, a launcher small enough not to lend the
    command its own peak; None for the time when it was stopped."""
    out = subprocess.check_output([SHAPES, "measure", str(int(timeout)), *argv], text=True).split()
    if out[0] == "timeout":
        return None, int(out[1])
    if int(out[2]) not in (0, 1):  # --check and --diff answer 1 for what they found
        raise RuntimeError(f"{os.path.basename(argv[0])} {argv[1]} exited with {out[2]}")
    return float(out[0]), int(out[1])


def instructions(argv, timeout):
    """The instructions one process runs, counted by callgrind, in place of its CPU seconds; None when it
    was stopped."""
    counted = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", *argv]
    try:
        done = subprocess.run(counted, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, 0
    if done.returncode not in (0, 1):
        raise RuntimeError(f"{os.path.basename(argv[0])} {argv[1]} exited with {done.returncode}")
    return float(re.search(r"Collected : (\d+)", done.stderr).group(1)), 0


def best(argv, timeout):
    """The fastest of a few runs for short ones, so that one slow start does not look like growth."""
    if COUNT_INSTRUCTIONS:
        return instructions(argv, timeout)
    elapsed, rss = run(argv, timeout)
    if elapsed is not None and elapsed < 5:
        for _ in range(2 if elapsed < 0.5 else 1):
            again, again_rss = run(argv, timeout)
            elapsed, rss = min(elapsed, again), min(rss, again_rss)
    return elapsed, rss


def modes(shapes, inspect):
    library = [(op, lambda a, b, op=op: [shapes, op, a]) for op in
               ("read", "read-report", "close-report", "tojson-report")]
    tool = [("tree view", []), ("--summary", ["--summary"]), ("--check", ["--check"]),
            ("--check --strict", ["--check", "--strict"]), ("--json", ["--json"]), ("--html", ["--html"]),
            ("--html --check --strict", ["--html", "--check", "--strict"])]
    # Each list emptied by removal, with lookups between (tavrel-shapes removeAll).
    library += [(op, lambda a, b, op=op: [shapes, op, a])
                for op in ("remove-children", "remove-messages", "remove-properties", "remove-properties-random",
                           "remove-properties-middle")]
    out = library + [(name, lambda a, b, o=o: [inspect, *o, a]) for name, o in tool]
    out.append(("--diff", lambda a, b: [inspect, "--diff", a, b]))
    out.append(("--diff --ignore-guids", lambda a, b: [inspect, "--diff", "--ignore-guids", a, b]))
    # The page holds both documents and every change at once: no bound against reading both.
    out.append(("--html --diff", lambda a, b: [inspect, "--html", "--diff", a, b]))
    out.append(("read both", lambda a, b: [shapes, "read-both", a, b]))
    return out


def growth(small, large):
    (s1, c1), (s2, c2) = small, large
    if c1 is None or c2 is None or not c1 or s2 <= s1:
        return float("inf") if c2 is None else float("nan")
    return (c2 / c1) ** (1 / math.log10(s2 / s1))


def main():
    build, out = sys.argv[1], sys.argv[2]
    global SHAPES
    shapes = SHAPES = os.path.join(build, "bench", "tavrel-shapes")
    inspect = os.path.join(build, "tools", "tavrel-inspect")
    big = os.environ.get("TAVREL_BENCH_SHAPES_BIG", "1") != "0"
    input_sizes = [int(size) for size in os.environ.get("TAVREL_BENCH_SHAPES_SIZES", "100000,1000000,10000000").split(",")]
    timeout = float(os.environ.get("TAVREL_BENCH_SHAPES_TIMEOUT", "60"))
    listed = [line.split("\t") for line in subprocess.check_output([shapes, "list"], text=True).splitlines()]
    chosen = sys.argv[3:] or [name for name, _ in listed]
    only = [o for o in os.environ.get("TAVREL_BENCH_SHAPES_ONLY", "").split(",") if o]
    failed = []
    cost = "instructions (callgrind)" if COUNT_INSTRUCTIONS else "CPU time and peak RSS from outside"
    print(f"Growth per 10x of input (linear: 10; fails above {LIMIT:g}); {cost}")
    print(f"{'shape':<21}{'operation':<23}{'sizes MB':>16}{'seconds':>22}{'peak MB':>20}{'time':>7}{'memory':>7}")
    with tempfile.TemporaryDirectory(prefix="tavrel-shapes.") as data, open(out, "w") as results:
        for shape in chosen:
            files = {}

            def make(size):
                if size not in files:
                    pair = []
                    for side in ("a", "b"):
                        path = os.path.join(data, f"{shape}-{size}-{side}.json")
                        subprocess.check_call([shapes, "make", shape, str(size), side, path], stdout=subprocess.DEVNULL)
                        pair.append(path)
                    files[size] = pair
                return files[size]

            both_reported = {}
            for name, argv in modes(shapes, inspect):
                if only and name not in only:
                    continue
                points, reached = [], None
                error = None
                for size in input_sizes:
                    # The largest only where the one before was quick, so that the figure is not startup alone.
                    if size == input_sizes[-1] and len(input_sizes) > 2 and (not big or points[-1][1] is None or
                                                                 (points[-1][1] >= 1.0 and not COUNT_INSTRUCTIONS)):
                        break
                    a, b = make(size)
                    try:
                        elapsed, rss = best(argv(a, b), timeout)
                    except RuntimeError as failure:
                        error = f"{failure} at {size / 1e6:g} MB"
                        break
                    points.append((os.path.getsize(a), elapsed, rss))
                    reached = size
                    if elapsed is None:
                        break
                if error:
                    failed.append(f"{shape} {name}")
                    print(f"{shape:<21}{name:<23}  FAILED: {error}", flush=True)
                    results.write(json.dumps({"shape": shape, "operation": name, "error": error, "met": False}) + "\n")
                    continue
                if len(points) < 2:
                    points.insert(0, points[0])
                # A cost that grows faster than linear does so at every step; one step alone above the
                # limit is the machine (a cache outgrown, a busy neighbour), so the smaller factor counts.
                steps = list(zip(points, points[1:]))
                time_factor = min(growth((p[0], p[1]), (q[0], q[1])) for p, q in steps)
                memory_factor = (float("nan") if COUNT_INSTRUCTIONS else
                                 min(growth((p[0], p[2]), (q[0], q[2])) for p, q in steps))
                s2, t2, m2 = points[-1]
                verdict = time_factor <= LIMIT and (COUNT_INSTRUCTIONS or memory_factor <= LIMIT)
                diff_memory = None
                if name.startswith("--diff") and t2 is not None and not COUNT_INSTRUCTIONS:
                    # Held to reading both as --diff may have to, with reports (a layout it cannot follow
                    # from the bytes); the read without one, in pieces, holds far less.
                    if reached not in both_reported:
                        both_reported[reached] = best([shapes, "read-both-report", *files[reached]], timeout)[1]
                    diff_memory = m2 / both_reported[reached]
                    verdict = verdict and diff_memory <= DIFF_MEMORY
                if not verdict:
                    failed.append(f"{shape} {name}")
                sizes = "/".join(f"{p[0] / 1e6:.2g}" for p in points)
                seconds = "/".join("timeout" if p[1] is None else f"{p[1]:.3g}" for p in points)
                if COUNT_INSTRUCTIONS:
                    seconds = "/".join("timeout" if p[1] is None else f"{p[1] / 1e6:.0f}M" for p in points)
                memory = "/".join(f"{p[2] / 1e6:.0f}" for p in points)
                note = "" if verdict else "  FAILED"
                if diff_memory is not None:
                    note = f"  {diff_memory:.2f}x read both, reported" + note
                print(f"{shape:<21}{name:<23}{sizes:>16}{seconds:>22}{memory:>20}{time_factor:>7.1f}"
                      f"{memory_factor:>7.1f}{note}", flush=True)
                results.write(json.dumps({"shape": shape, "operation": name, "points": points,
                                          "time_growth": time_factor, "memory_growth": memory_factor,
                                          "diff_memory_to_read_both_reported": diff_memory, "met": verdict}) + "\n")
            for pair in files.values():
                for path in pair:
                    os.remove(path)
    print(f"shapes: {'all within ' + str(int(LIMIT)) + 'x per 10x' if not failed else 'FAILED: ' + ', '.join(failed)}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
