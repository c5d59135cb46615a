#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks design documents on a Dask cluster, as tavrel-inspect --check does on one machine.

    examples/check_on_dask.py tcp://scheduler.example:8786 out/ more.json

prints the summary that ``tavrel-inspect --check --format json out/ more.json`` ends with, then a line for
each document that did not check clean. The address is the cluster's scheduler (``dask scheduler``, a
``LocalCluster``'s ``scheduler_address``): the same code runs on one machine or on many. Every worker needs
the tavrel module and the same paths (a shared file system); only the paths travel to the workers and only
the results travel back: tavrel.check's results are named tuples of strings and numbers.

Exit status as tavrel-inspect's: 0 all clean, 1 some findings, 2 some document could not be read.
"""

import json
import sys

import dask.bag
from distributed import Client

import tavrel


def check_on_cluster(address: str, paths: list, strict: bool = False) -> list:
    """The results of tavrel.check for every document of ``paths``, checked on the cluster at ``address``,
    in the command's order."""
    documents = list(tavrel.documents(paths))
    with Client(address) as client:
        # A few partitions per worker: small documents are checked in well under a millisecond each.
        partitions = max(1, min(len(documents), 4 * len(client.scheduler_info()["workers"])))
        bag = dask.bag.from_sequence(documents, npartitions=partitions)
        return bag.map(tavrel.check, strict=strict).compute()


def main(arguments: list) -> int:
    if len(arguments) < 2:
        print("usage: check_on_dask.py SCHEDULER-ADDRESS FILE-OR-FOLDER...", file=sys.stderr)
        return 2
    results = check_on_cluster(arguments[0], arguments[1:])
    summary = tavrel.summarize(results)
    print(json.dumps(summary))
    for result in results:
        if result.status != "clean":
            print(f"{result.path}: {result.status}: "
                  f"{result.error.message if result.error else len(result.findings)}")
    return 2 if summary["unreadable"] else 1 if summary["findings"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
