#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Whole processes measured from outside, in pairs: each pair runs the library's process and cJSON's once
each, in alternating order; prints one JSON line with every run's wall time and peak resident memory and
their medians.

    process.py NAME RUNS -- LIBRARY-COMMAND... -- FLOOR-COMMAND...
"""

import json
import os
import subprocess
import sys
import time


def run(command):
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{' '.join(command)}: exit status {child.returncode}")
    return wall, usage.ru_maxrss * 1024  # ru_maxrss is in KiB on Linux


def median(values):
    v = sorted(values)
    n = len(v)
    return v[n // 2] if n % 2 else (v[n // 2 - 1] + v[n // 2]) / 2


def main():
    name, runs = sys.argv[1], int(sys.argv[2])
    rest = sys.argv[3:]
    split = [i for i, a in enumerate(rest) if a == "--"]
    library, floor = rest[split[0] + 1:split[1]], rest[split[1] + 1:]
    sides = {"tavrel": [], "floor": []}
    run(library)  # the first run of each side warms the page cache and the loader
    run(floor)
    for r in range(runs):
        order = ("tavrel", "floor") if r % 2 == 0 else ("floor", "tavrel")
        for side in order:
            sides[side].append(run(library if side == "tavrel" else floor))
    out = {"case": name, "runs": runs}
    for side, values in sides.items():
        out[f"{side}_s"] = median(w for w, _ in values)
        out[f"{side}_peak"] = median(p for _, p in values)
        out[f"{side}_walls"] = [round(w, 4) for w, _ in values]
    print(json.dumps(out))


if __name__ == "__main__":
    main()
