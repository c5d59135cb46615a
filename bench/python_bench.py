# SPDX-License-Identifier: MIT
"""The Python module's cost, run by bench/run: ratios of medians, repetitions alternated.

  read: tavrel.read(FILE) from Python against the C++ read of the same file (tavrel-bench --pairs
        --cases=read, whose median is given as --cxx-read-ms).
  walk: tavrel.read(FILE), then every node's properties' values, then dropping the tree, against
        json.load(FILE), a walk of the dicts to the same values (the reader's rules are not applied: its
        answers are not even the library's), then dropping the dicts.
  findings: read_text(report=True) of a text with F findings (a property of an object value each) and its
        list of findings, against the same read without asking for the list.

  python3 bench/python_bench.py --file FILE --nodes N --cxx-read-ms MS [--repetitions R] [--findings F]

Prints a table and, last, the line "python: read/cxx=… walk/json=… (N=…)".
"""

import argparse
import ctypes
import gc
import json
import statistics
import sys
import time

import tavrel

try:
    _trim = ctypes.CDLL("libc.so.6").malloc_trim
except (OSError, AttributeError):
    _trim = None


def fresh_heap():
    gc.collect()
    if _trim:
        _trim(0)


def walk_tree(document):
    values = 0
    stack = [document]
    while stack:
        node = stack.pop()
        for prop in node.properties:
            values += len(prop.values)
        stack.extend(node.children)
    return values


def walk_dicts(root):
    values = 0
    stack = [root]
    while stack:
        node = stack.pop()
        for key, value in node.items():
            if key == "children":
                stack.extend(value)
            elif key == "properties":
                for section in value.values():
                    for member in section.values():
                        values += len(member) if type(member) is list else 1
            elif key != "messages":
                values += len(value) if type(value) is list else 1
    return values


def timed(run):
    fresh_heap()
    start = time.perf_counter()
    run()
    return 1e3 * (time.perf_counter() - start)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--file", required=True)
    parser.add_argument("--nodes", type=int, required=True)
    parser.add_argument("--cxx-read-ms", type=float, required=True)
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--findings", type=int, default=300000)
    arguments = parser.parse_args()
    path = arguments.file

    kept = None

    def read_only():  # the tree is dropped after the time is taken, as the C++ read case does
        nonlocal kept
        kept = tavrel.read(path)

    def library_walk():
        walk_tree(tavrel.read(path))

    def json_walk():
        with open(path, "rb") as text:
            walk_dicts(json.load(text))

    findings_text = ('{"name": "D", "properties": {"custom": {' +
                     ",".join(f'"p{i}": {{}}' for i in range(arguments.findings)) + "}}}")

    def read_reported():
        tavrel.read_text(findings_text, report=True)

    def read_findings():
        tavrel.read_text(findings_text, report=True).findings

    reads, library, floor, reported, listed = [], [], [], [], []
    for repetition in range(arguments.repetitions):
        reads.append(timed(read_only))
        kept = None
        cases = [(library, library_walk), (floor, json_walk), (reported, read_reported), (listed, read_findings)]
        for times, run in cases if repetition % 2 == 0 else reversed(cases):
            times.append(timed(run))

    read_ms, library_ms, floor_ms, reported_ms, listed_ms = map(statistics.median,
                                                                (reads, library, floor, reported, listed))
    print(f"Python module, {arguments.nodes} nodes, medians of {arguments.repetitions}")
    print(f"  {'case':<34} {'ms':>10} {'against':>10} {'ratio':>7}")
    print(f"  {'tavrel.read vs C++ read':<34} {read_ms:10.1f} {arguments.cxx_read_ms:10.1f} "
          f"{read_ms / arguments.cxx_read_ms:7.2f}")
    print(f"  {'read+walk+drop vs json.load+walk':<34} {library_ms:10.1f} {floor_ms:10.1f} "
          f"{library_ms / floor_ms:7.2f}")
    print(f"  {'findings list vs reported read':<34} {listed_ms:10.1f} {reported_ms:10.1f} "
          f"{listed_ms / reported_ms:7.2f}   ({arguments.findings} findings)")
    print(f"python: read/cxx={read_ms / arguments.cxx_read_ms:.2f} walk/json={library_ms / floor_ms:.2f} "
          f"(N={arguments.nodes})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
