#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Table of ratios from the results bench/run collects: medians of CPU time, library / cJSON floor."""

import glob
import json
import math
import os
import statistics
import sys


def json_lines(directory, name):
    """The records of one of bench/run's JSON-lines results, or None when it was not measured."""
    path = os.path.join(directory, name)
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return [json.loads(line) for line in f if line.strip().startswith("{")]


def medians(directory):
    out = {}
    for path in sorted(glob.glob(os.path.join(directory, "*.json"))):
        with open(path) as f:
            data = json.load(f)
        for b in data.get("benchmarks", []):
            if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median":
                scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
                out[b["run_name"]] = {"ms": b["cpu_time"] * scale, "real": b["real_time"] * scale,
                                      "reps": b.get("repetitions", 0),
                                      "mbs": b.get("bytes_per_second", 0) / 1e6}
    return out


def memory(directory):
    return json_lines(directory, "memory.jsonl") or []


def read_pairs(directory):
    return {(r["case"], r["n"]): r for r in json_lines(directory, "pairs.jsonl") or []}


def harness_table(p, rows, n=100000, small=10000):
    """The outside harness's table: wall-clock medians, library next to its floor."""
    if not p:
        return
    big = max((k[1] for k in p if k[0] == "read"), default=n)
    print(f"Pairs (the outside harness's definitions): medians of wall time, ms; order alternated, heap trimmed")
    print(f"{'measure':<44}{'tavrel':>12}{'floor':>12}{'ratio':>8}{'target':>8}")

    def line(label, key, limit):
        r = p.get(key)
        if not r:
            missed.append(f"{limit} not measured")
            return
        q = ratio(r["tavrel_ms"], r["floor_ms"])
        print(f"{label:<44}{r['tavrel_ms']:>12.1f}{r['floor_ms']:>12.1f}{q:>8.2f}{verdict(limit, q):>8}")

    line(f"read (delete not incl.) vs parse+delete", ("read", n), "read")
    line(f"delete vs parse+delete", ("delete", n), "delete")
    line(f"read+walk+delete vs parse+walk+delete", ("walk", n), "walk")
    line(f"close() vs build+print+free", ("write", n), "write")
    mem = next((r for r in rows if r["nodes"] == n), None)
    if mem:
        q = ratio(mem["tavrel"]["heap"], mem["cjson"]["heap"])
        print(f"{'heap B/node (text incl.) vs cJSON items':<44}{mem['tavrel']['heap_per_node']:>12.0f}"
              f"{mem['cjson']['heap_per_node']:>12.0f}{q:>8.2f}{verdict('heap', q):>8}")
        if mem.get("peak_resident", -1) >= 0:
            q = ratio(mem["peak_resident"], mem["peak_bound"])
            print(f"{'peak RSS MB vs cJSON items+tree+text':<44}{mem['peak_resident'] / 1e6:>12.1f}"
                  f"{mem['peak_bound'] / 1e6:>12.1f}{q:>8.2f}{'met' if q <= 1.0 else 'MISSED':>8}")
    for case in ("read", "write"):
        a, b = p.get((case, big)), p.get((case, small))
        if a and b and big != small:
            per, per_small = 1e3 * a["tavrel_ms"] / big, 1e3 * b["tavrel_ms"] / small
            q = ratio(per, per_small)
            label = f"{case} µs/node N={big} vs N={small}"
            print(f"{label:<44}{per:>12.2f}{per_small:>12.2f}{q:>8.2f}{verdict('per_node', q):>8}")
            print(f"{'  (its floor, µs/node)':<44}{1e3 * a['floor_ms'] / big:>12.2f}{1e3 * b['floor_ms'] / small:>12.2f}")
    props = sorted(k[1] for k in p if k[0] == "props_read")
    for case in ("props_read", "props_build"):
        for q_ in props:
            r = p.get((case, q_))
            if r:
                print(f"{case + ' ns/property P=' + str(q_):<44}{1e6 * r['tavrel_ms'] / q_:>12.0f}"
                      f"{1e6 * r['floor_ms'] / q_:>12.0f}{ratio(r['tavrel_ms'], r['floor_ms']):>8.2f}")
        if props:
            lo, hi = p.get((case, props[0])), p.get((case, props[-1]))
            if lo and hi and props[-1] != props[0]:
                q = ratio(hi["tavrel_ms"] / props[-1], lo["tavrel_ms"] / props[0])
                label = f"{case} per property P={props[-1]} vs P={props[0]}"
                print(f"{label:<44}{'':>24}{q:>8.2f}{verdict('per_property', q):>8}")
    # Names crafted against an index that takes the low bits of an unseeded hash, next to ordinary ones.
    for c in sorted(k[1] for k in p if k[0] == "crafted_names"):
        r = p[("crafted_names", c)]
        q = ratio(r["tavrel_ms"], r["floor_ms"])
        label = f"read of {c} crafted names vs ordinary ones"
        print(f"{label:<44}{r['tavrel_ms']:>12.1f}{r['floor_ms']:>12.1f}{q:>8.2f}{verdict('crafted', q):>8}")
    print()


# Limits the report holds the library to; main() exits non-zero when one is missed (or cannot be measured).
LIMITS = {"read": 1.5, "delete": 0.2, "walk": 1.7, "write": 1.0, "heap": 0.6, "per_node": 1.3,
          "per_property": 2.0, "resident_after_read": 1.15, "close_peak": 2.2, "loop": 1.5,
          "crafted": 1.25}
# The --html pages (bench/html_pages.py): --html's time against the tree view's, --html --diff's memory
# against --diff's, every page's memory against reading its inputs, growth per 10x of input.
LIMITS.update({"html_time": 1.5, "html_diff_memory": 1.5, "html_memory": 3.0, "html_growth": 12.0})
missed = []


def verdict(name, value, limit=None):
    """'met' or 'MISSED' for `value` against LIMITS[name] (or `limit`), recording a miss."""
    limit = LIMITS[name] if limit is None else limit
    if value == value and value <= limit:
        return "met"
    missed.append(f"{name} {value:.2f} > {limit}")
    return "MISSED"


def ratio(a, b):
    return a / b if a and b else float("nan")


def resident_table(rows):
    """Resident memory after a read and the peak while close() writes, from 100000 nodes up."""
    rows = [r for r in rows if r["nodes"] >= 100000 and "resident_after_read" in r]
    if not rows:
        return
    print("Resident memory (MB): after openForRead next to the tree's heap + kept text; "
          "peak above the tree while close() writes, next to the text")
    print(f"{'N':>9}{'after read':>12}{'tree+text':>11}{'ratio':>7}{'':>8}"
          f"{'tree':>9}{'close peak':>12}{'text':>8}{'× text':>8}{'':>8}")
    for r in rows:
        q = ratio(r["resident_after_read"], r["tavrel"]["heap"])
        c = ratio(r["close_peak"], r["text"]) if r["close_peak"] >= 0 else float("nan")
        print(f"{r['nodes']:>9}{r['resident_after_read'] / 1e6:>12.1f}{r['tavrel']['heap'] / 1e6:>11.1f}{q:>7.2f}"
              f"{verdict('resident_after_read', q):>8}{r['tree_resident'] / 1e6:>9.1f}{r['close_peak'] / 1e6:>12.1f}"
              f"{r['text'] / 1e6:>8.1f}{c:>8.2f}{verdict('close_peak', c):>8}")
    print()


def loop_table(directory):
    """Documents read one after another, each side in processes of its own: medians of the rounds."""
    runs = json_lines(directory, "loop.jsonl")
    if runs is None:
        return
    sides = {side: sorted(r["median_ms"] for r in runs if r["side"] == side) for side in ("tavrel", "cjson")}
    if not sides["tavrel"] or not sides["cjson"]:
        missed.append("loop not measured")
        return
    mid = {side: statistics.median(v) for side, v in sides.items()}
    q = ratio(mid["tavrel"], mid["cjson"])
    n = runs[0].get("n", "")
    print("One document after another in one process (no trimming), each side in processes of its own: "
          "median ms a round")
    print(f"{'construct+openForRead+destroy vs parse+delete':<48}{mid['tavrel']:>10.1f}{mid['cjson']:>10.1f}"
          f"{q:>8.2f}{verdict('loop', q):>8}   N={n}, processes: " +
          " ".join(f"{v:.0f}" for v in sides["tavrel"]) + " / " + " ".join(f"{v:.0f}" for v in sides["cjson"]))
    print()


def html_table(directory):
    """The --html pages against the tree view, --diff and the reading of their inputs."""
    rows = json_lines(directory, "html.jsonl")
    if rows is None:
        return
    at = {(r["case"], r["op"], r["bytes"]): r for r in rows}
    doc = {r["op"]: r for r in rows if r["case"] == "doc-100000"}
    print("The --html pages: CPU s and peak RSS MB, each against what it is held to")
    if doc:
        def line(label, x, y, field, limit):
            q = ratio(doc.get(x, {}).get(field), doc.get(y, {}).get(field))
            unit = (lambda v: f"{v:.2f} s") if field == "cpu" else (lambda v: f"{v / 1e6:.0f} MB")
            print(f"{label:<44}{unit(doc[x][field]):>10}{unit(doc[y][field]):>10}{q:>8.2f}{verdict(limit, q):>8}")
        line("--html vs tree view, time (N=100000)", "--html", "tree view", "cpu", "html_time")
        line("--html --diff vs --diff, memory", "--html --diff", "--diff", "rss", "html_diff_memory")
        line("--html vs reading, memory", "--html", "read", "rss", "html_memory")
        line("--html --check --strict vs reading, memory", "--html --check --strict", "read", "rss", "html_memory")
        line("  vs reading with a report, memory", "--html --check --strict", "read-report", "rss", "html_memory")
        line("--html --diff vs reading both, memory", "--html --diff", "read both", "rss", "html_memory")
    for case in sorted({r["case"] for r in rows if r["case"] != "doc-100000"}):
        ops = [r for r in rows if r["case"] == case and r["op"].startswith("--html")]
        if not ops:
            continue
        op = ops[0]["op"]
        # A check reads with a report, which the read in pieces does not take: that read is its floor.
        base = "read-report" if "--check" in op else "read both"
        small = min((r for r in ops if r["cpu"]), key=lambda r: r["bytes"], default=None)
        large = max((r for r in ops if r["cpu"]), key=lambda r: r["bytes"], default=None)
        if small and large and large["bytes"] > small["bytes"]:
            g = (large["cpu"] / small["cpu"]) ** (1 / math.log10(large["bytes"] / small["bytes"]))
        else:
            g = float("nan")
        label = f"{case} {op}: growth per 10x"
        print(f"{label:<44}{small['cpu'] if small else float('nan'):>9.3f}s{large['cpu'] if large else float('nan'):>9.3f}s"
              f"{g:>8.2f}{verdict('html_growth', g):>8}")
        if large:
            read = at.get((case, base, large["bytes"]))
            q = ratio(large["rss"], read["rss"] if read else None)
            label = f"{case} {op} vs {base}, memory"
            print(f"{label:<44}{large['rss'] / 1e6:>9.0f}M{(read or {}).get('rss', 0) / 1e6:>9.0f}M{q:>8.2f}"
                  f"{verdict('html_memory', q):>8}")
    print()
# ---- Whole processes (bench/process.py): wall and peak of the library's process next to cJSON's (or, for
# the Python module, json.load's), medians of paired runs.
LIMITS.update({"process_wall": 1.3, "process_peak": 1.15, "python_peak": 1.1})
# The goals of the read's speed with the memory kept (pairs, loop, close) replace the earlier limits.
LIMITS.update({"read": 1.35, "walk": 1.5, "loop": 1.35, "write": 0.8})


def process_table(directory):
    records = json_lines(directory, "process.jsonl")
    if records is None:
        missed.append("process_wall not measured")
        return
    runs = {r["case"]: r for r in records}
    print("Whole processes, each side its own, paired and alternated: medians of wall time and peak RSS")
    print(f"{'process':<44}{'tavrel':>12}{'floor':>12}{'ratio':>8}{'target':>8}")
    for case, r in sorted(runs.items()):
        python = case.startswith("python")
        floor = "json.load" if python else "cJSON"
        q = ratio(r["tavrel_s"], r["floor_s"])
        label = f"{case}: wall s vs {floor}"
        print(f"{label:<44}{r['tavrel_s']:>12.3f}{r['floor_s']:>12.3f}{q:>8.2f}"
              f"{'' if python else verdict('process_wall', q):>8}")
        q = ratio(r["tavrel_peak"], r["floor_peak"])
        label = f"{case}: peak MiB vs {floor}"
        print(f"{label:<44}{r['tavrel_peak'] / 2**20:>12.0f}{r['floor_peak'] / 2**20:>12.0f}{q:>8.2f}"
              f"{verdict('python_peak' if python else 'process_peak', q):>8}")
    print()
# ---- end of the whole processes' block

# ---- Worker threads (bench/run's threads block): close() and the read on 1, 2 and 4 threads against their
# floors; the 4-thread rows are held to the limits below, close() on one thread at 100 000 nodes to the
# pairs' "write" limit, as the pairs' own close() row (no threads) is.
LIMITS.update({"threads_close": 0.4, "threads_read": 1.15})


def threads_table(directory):
    records = json_lines(directory, "threads.jsonl")
    if records is None:
        missed.append("threads not measured")
        return
    rows = {(r["case"], r["n"], r.get("threads", 0)): r for r in records}
    print("Worker threads (setWorkerThreads): medians of wall time, ms; a read with a report runs on one thread")
    print(f"{'measure':<48}{'tavrel':>12}{'floor':>12}{'ratio':>8}{'target':>8}")
    for (case, n, t), r in sorted(rows.items(), key=lambda kv: (kv[0][1], kv[0][0], kv[0][2])):
        q = ratio(r["tavrel_ms"], r["floor_ms"])
        floor = "build+print+free" if case == "write" else "parse+delete"
        label = f"{'close()' if case == 'write' else 'read'} N={n} threads={max(t, 1)} vs {floor}"
        target = verdict("threads_close" if case == "write" else "threads_read", q) if t == 4 else ""
        if case == "write" and max(t, 1) == 1 and n == 100000:
            target = verdict("write", q)
        print(f"{label:<48}{r['tavrel_ms']:>12.1f}{r['floor_ms']:>12.1f}{q:>8.2f}{target:>8}")
    print()
# ---- end of the worker threads' block


# The check of many documents (bench/batch_check.py): -j 1 against the floor of reading the same documents
# one after another in one process with a report, as a check reads (the plain read, in pieces, is shown),
# -j 8 against -j 1 (at least 5x faster where 8 processors are there), check_many(jobs=8) against -j 8, and
# the peak memory of the whole set against a tenth of it.
LIMITS.update({"check_j1": 1.2, "check_j8": 0.2, "check_many": 1.3, "check_memory": 1.3})


def batch_table(directory):
    rows = json_lines(directory, "batch.jsonl")
    if rows is None:
        return
    print("Checking many documents (ms, medians): tavrel-inspect --check against reading them one after another")
    print(f"{'set':>10}{'read':>8}{'+report':>9}{'-j 1':>8}{'/ read':>8}{'':>8}{'/ +rep':>8}{'':>8}"
          f"{'-j 8':>8}{'/ -j 1':>8}{'':>8}{'many':>8}{'/ -j 8':>8}{'':>8}{'MB':>7}{'MB 1/10':>9}{'ratio':>7}{'':>8}")
    for r in rows:
        # A check reads with a report, which the read in pieces does not take: the reading with a report
        # is what the check is held to; against the plain read it is shown.
        j1, own = ratio(r["j1_ms"], r["read_ms"]), ratio(r["j1_ms"], r["read_report_ms"])
        j8, many = ratio(r["j8_ms"], r["j1_ms"]), ratio(r["many_ms"], r["j8_ms"])
        grown = ratio(r["rss_j1_kib"], r["rss_j1_tenth_kib"])
        # The speed-up is owed only where 8 processors are there for the tool.
        free = r["processors"] >= 8
        print(f"{r['set']:>10}{r['read_ms']:>8.0f}{r['read_report_ms']:>9.0f}{r['j1_ms']:>8.0f}{j1:>8.2f}"
              f"{'':>8}{own:>8.2f}{verdict('check_j1', own):>8}{r['j8_ms']:>8.0f}{j8:>8.2f}"
              f"{verdict('check_j8', j8) if free else 'n/a':>8}{r['many_ms']:>8.0f}{many:>8.2f}"
              f"{verdict('check_many', many):>8}{r['rss_j1_kib'] / 1024:>7.1f}{r['rss_j1_tenth_kib'] / 1024:>9.1f}"
              f"{grown:>7.2f}{verdict('check_memory', grown):>8}")
    if rows:
        print(f"  +report: the same reading with a DocumentReport, the library's work of a check (/ +rep: the "
              f"tool's own cost); {rows[0]['processors']} processors, load {rows[0]['load']:.1f}; MB: the "
              "tool's peak resident memory at -j 1, for the set and for a tenth of it")
    print()


def main():
    directory = sys.argv[1]
    m = medians(directory)
    sizes = sorted({int(k.rsplit("/", 1)[1]) for k in m if not k.startswith("props_")})
    reps = max([v["reps"] for v in m.values()] or [0])
    print(f"Medians of CPU time over up to {reps} repetitions; ratio = library / cJSON floor, same text, same run.")
    print()
    pairs = [("read", "read/tavrel", "read/cjson", "file: Tavrel(name,path)+openForRead+destroy vs read file+cJSON_Parse+cJSON_Delete"),
             ("read_text", "read_text/tavrel", "read_text/cjson", "text: Tavrel(json)+openForRead+destroy vs cJSON_Parse+cJSON_Delete"),
             ("write", "write/tavrel", "write/cjson", "openForWrite+close (file) vs build cJSON items+PrintUnformatted+free"),
             ("write_text", "write_text/tavrel", "write/cjson", "toJSON vs the same floor"),
             ("write_file", "write/tavrel", "write_file/cjson", "openForWrite+close vs the floor with the file written too"),
             ("build", "build/tavrel", "build/cjson", "the tree through the API vs cJSON items alone (reference)")]
    print(f"{'case':<11}{'N':>9}{'tavrel ms':>12}{'µs/node':>9}{'MB/s':>7}{'floor ms':>11}{'µs/node':>9}{'MB/s':>7}{'ratio':>8}{'wall':>7}")
    for name, lib, floor, _ in pairs:
        for n in sizes:
            a, b = m.get(f"{lib}/{n}"), m.get(f"{floor}/{n}")
            if not a or not b:
                continue
            print(f"{name:<11}{n:>9}{a['ms']:>12.2f}{1e3 * a['ms'] / n:>9.2f}{a['mbs']:>7.1f}"
                  f"{b['ms']:>11.2f}{1e3 * b['ms'] / n:>9.2f}{b['mbs']:>7.1f}{ratio(a['ms'], b['ms']):>8.2f}"
                  f"{ratio(a['real'], b['real']):>7.2f}")
    print("  ratio: of CPU time (what the summary uses); wall: of real time, which adds waiting for the disk")
    for name, _, _, what in pairs:
        print(f"  {name:<11}{what}")
    print()

    small = 10000
    print("Scaling: µs per node, and the ratio of the largest N to N=10000 (linear is 1.0)")
    print(f"{'case':<18}" + "".join(f"{n:>10}" for n in sizes) + f"{'big/10000':>11}")
    for case in ["read/tavrel", "read/cjson", "write/tavrel", "write/cjson"]:
        per = {n: 1e3 * m[f"{case}/{n}"]["ms"] / n for n in sizes if f"{case}/{n}" in m}
        if not per:
            continue
        big = max(per)
        line = f"{case:<18}" + "".join(f"{per[n]:>10.2f}" if n in per else f"{'-':>10}" for n in sizes)
        line += f"{ratio(per[big], per.get(small)):>11.2f}" if big > small else ""
        print(line)
    print()

    props = sorted({int(k.rsplit("/", 1)[1]) for k in m if k.startswith("props_")})
    if props:
        print("One node with P user properties")
        print(f"{'P':>7}{'read ms':>10}{'cJSON ms':>10}{'ratio':>8}{'build ms':>10}{'µs/prop':>9}{'cJSON ms':>10}")
        for p in props:
            r, rf = m.get(f"props_read/tavrel/{p}"), m.get(f"props_read/cjson/{p}")
            b, bf = m.get(f"props_build/tavrel/{p}"), m.get(f"props_build/cjson/{p}")
            if not (r and rf and b and bf):
                continue
            print(f"{p:>7}{r['ms']:>10.3f}{rf['ms']:>10.3f}{ratio(r['ms'], rf['ms']):>8.1f}"
                  f"{b['ms']:>10.3f}{1e3 * b['ms'] / p:>9.2f}{bf['ms']:>10.3f}")
        print()

    rows = memory(directory)
    harness_table(read_pairs(directory), rows)
    if rows:
        print("Heap held after reading (bytes per node): mallinfo2 in-use delta; blocks from a counting malloc")
        print(f"{'N':>9}{'text':>7}{'tavrel':>9}{'blocks':>8}{'no text':>9}{'cJSON':>9}{'blocks':>8}{'ratio':>8}{'no text':>9}")
        for r in rows:
            n = r["nodes"]
            t, tt, c = r["tavrel"], r["tavrel_without_text"], r["cjson"]
            print(f"{n:>9}{r['text'] / n:>7.0f}{t['heap_per_node']:>9.0f}{t['blocks_per_node']:>8.1f}"
                  f"{tt['heap_per_node']:>9.0f}{c['heap_per_node']:>9.0f}{c['blocks_per_node']:>8.1f}"
                  f"{ratio(t['heap'], c['heap']):>8.2f}{ratio(tt['heap'], c['heap']):>9.2f}")
        print("  tavrel: everything the read document holds (its kept text included); no text: after setJSON(\"\")")
        r = max((r for r in rows if r["nodes"] <= 100000), key=lambda r: r["nodes"])
        for side in ("tavrel", "cjson"):
            sizes = sorted(r[side].get("sizes", []), key=lambda s: -(s[0] or 4096) * s[1])[:8]
            if sizes:
                print(f"  {side} blocks per node by usable size (N={r['nodes']}): " +
                      ", ".join(f"{s[1]:.1f}x{s[0] or '>1016'}" for s in sizes))
        print()

    resident_table(rows)
    loop_table(directory)
    html_table(directory)
    process_table(directory)
    batch_table(directory)
    threads_table(directory)

    n = 100000
    read = ratio(m.get(f"read/tavrel/{n}", {}).get("ms"), m.get(f"read/cjson/{n}", {}).get("ms"))
    write = ratio(m.get(f"write/tavrel/{n}", {}).get("ms"), m.get(f"write/cjson/{n}", {}).get("ms"))
    mem = next((ratio(r["tavrel"]["heap"], r["cjson"]["heap"]) for r in rows if r["nodes"] == n), float("nan"))
    print(f"read/cjson={read:.2f} write/cjson={write:.2f} mem/cjson={mem:.2f} (N={n})")
    if missed:
        print("limits missed: " + "; ".join(missed))
        sys.exit(1)


if __name__ == "__main__":
    main()
