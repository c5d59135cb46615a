#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The cost of tavrel-inspect's --html pages, measured from outside as bench/shapes.py measures.

On a generated 100 000-node document (and a copy with 300 nodes renamed and 100 removed): --html against the
tree view's time, --html --diff against --diff's memory, and each page against the memory of reading its
inputs through the library. Then three shapes once slower than linear, at 1 MB and 10 MB: children dropped
or garbled (--html --check --strict), B without any node of A and B the reverse of A without GUIDs
(--html --diff). One JSON line per measurement; bench/report.py judges them.

usage: html_pages.py BUILD-DIR DATA-DIR RESULTS.jsonl
"""

import json
import os
import random
import subprocess
import sys


def measure(shapes, argv, timeout=300):
    """CPU seconds and peak RSS in bytes of one process, the fastest of two runs."""
    best = None
    for _ in range(2):
        out = subprocess.check_output([shapes, "measure", str(timeout), *argv], text=True).split()
        if out[0] == "timeout":
            return None, int(out[1])
        if int(out[2]) not in (0, 1):
            raise RuntimeError(f"{' '.join(argv)} exited with {out[2]}")
        run = (float(out[0]), int(out[1]))
        best = run if best is None else (min(best[0], run[0]), min(best[1], run[1]))
    return best


def edited(source, target, seed=1):
    """A copy of `source` with 300 nodes renamed and 100 removed."""
    with open(source) as f:
        design = json.load(f)
    pairs = []
    pending = [design]
    while pending:
        node = pending.pop()
        for child in node.get("children", []):
            pairs.append((node, child))
            pending.append(child)
    pick = random.Random(seed)
    for _, child in pick.sample(pairs, 300):
        if "name" in child:
            child["name"] += " x"
    for parent, child in pick.sample(pairs, 100):
        if any(c is child for c in parent.get("children", [])):
            parent["children"] = [c for c in parent["children"] if c is not child]
    with open(target, "w") as f:
        json.dump(design, f, separators=(",", ":"))


def folders(count, named=True, garbled=False, reverse=False):
    """A design with `count` folder children; every other one garbled (a number, or a status that is an
    object), or all in reverse order."""
    children = []
    for i in range(count):
        if garbled and i % 2 == 0:
            children.append(5)
            continue
        child = {"type": "folder", "name": "folder %d" % i} if named else {"type": "folder"}
        if garbled:
            child["status"] = {"x": i}
        children.append(child)
    if reverse:
        children.reverse()
    return json.dumps({"type": "design", "name": "shape", "children": children}, separators=(",", ":"))


def main():
    build, data, out = sys.argv[1:4]
    shapes = os.path.join(build, "bench", "tavrel-shapes")
    inspect = os.path.join(build, "tools", "tavrel-inspect")
    generator = os.path.join(build, "bench", "tavrel-gen")
    a, b = os.path.join(data, "html-a.json"), os.path.join(data, "html-b.json")
    subprocess.run([generator, "100000", "20240607", a], check=True, capture_output=True)
    edited(a, b)
    rows = []

    def record(case, op, argv, size):
        cpu, rss = measure(shapes, argv)
        rows.append({"case": case, "op": op, "bytes": size, "cpu": cpu, "rss": rss})

    size = os.path.getsize(a)
    for op, argv in (("tree view", [inspect, a]), ("--html", [inspect, "--html", a]),
                     ("--html --check --strict", [inspect, "--html", "--check", "--strict", a]),
                     ("--diff", [inspect, "--diff", a, b]), ("--html --diff", [inspect, "--html", "--diff", a, b]),
                     ("read", [shapes, "read", a]), ("read-report", [shapes, "read-report", a]),
                     ("read both", [shapes, "read-both", a, b])):
        record("doc-100000", op, argv, size)

    for megabytes in (1, 10):
        # About 60 bytes a child: the count that makes the size.
        count = megabytes * 1000000 // 60
        texts = {
            "garbled": (folders(count, garbled=True), None),
            "removes-all": (folders(count), json.dumps({"type": "design", "name": "shape"})),
            "reversed": (folders(count), folders(count, reverse=True)),
        }
        for case, (text_a, text_b) in texts.items():
            path_a, path_b = os.path.join(data, "shape-a.json"), os.path.join(data, "shape-b.json")
            with open(path_a, "w") as f:
                f.write(text_a)
            size = len(text_a)
            if text_b is None:
                record(case, "--html --check --strict", [inspect, "--html", "--check", "--strict", path_a], size)
                record(case, "read", [shapes, "read", path_a], size)
                record(case, "read-report", [shapes, "read-report", path_a], size)
            else:
                with open(path_b, "w") as f:
                    f.write(text_b)
                record(case, "--html --diff", [inspect, "--html", "--diff", path_a, path_b], size)
                record(case, "read both", [shapes, "read-both", path_a, path_b], size)
    for path in (a, b, os.path.join(data, "shape-a.json"), os.path.join(data, "shape-b.json")):
        if os.path.exists(path):
            os.remove(path)
    with open(out, "w") as f:
        for row in rows:
            f.write(json.dumps(row) + "\n")


if __name__ == "__main__":
    main()
