# SPDX-License-Identifier: MIT
"""tavrel.check and tavrel.check_many: what ``tavrel-inspect --check`` finds, as plain data.

Results are named tuples of strings and numbers that hold nothing of the document, so they can be
pickled, sent between processes (a process pool, a Dask cluster) and compared::

    results = tavrel.check_many(["out/"], jobs=8)
    print(tavrel.summarize(results))        # the "summary" of tavrel-inspect --check --format json out/
    for result in results:
        for finding in result.findings:
            print(result.path, finding.reason, finding.path, finding.text)
"""

import concurrent.futures as _futures
import fnmatch as _fnmatch
import os as _os
from typing import Iterable, Iterator, NamedTuple, Optional, Tuple, Union

from ._tavrel import _byte_order_mark_length, _check_document

# As tavrel-inspect's default --max-size: an endless pipe or /dev/zero ends.
_MAX_SIZE = 1 << 30


class CheckError(NamedTuple):
    """Why a document could not be checked: a stable code (``not-json``, ``cannot-read``, ...), the
    reason, and the line and column (from 1) where parsing stopped, 0 when not known."""

    code: str
    message: str
    line: int
    column: int


class CheckFinding(NamedTuple):
    """A part the reader dropped or changed (with strict: or that would not read back): the reason's
    stable name, the JSON path in the input's numbering, the library's one-line text."""

    reason: str
    path: str
    text: str


class CheckResult(NamedTuple):
    """One document's check: its path ("" for a text), "clean", "findings" or "unreadable", the error of
    an unreadable one, and the findings in the document's order."""

    path: str
    status: str
    error: Optional[CheckError]
    findings: Tuple[CheckFinding, ...]


def _is_text(source) -> bool:
    if isinstance(source, (bytes, bytearray)):
        return True
    if not isinstance(source, str):
        return False
    # The library's reader skips the byte-order marks at the start, then JSON's white space.
    text = source.encode("utf-8", "surrogatepass")
    return text[_byte_order_mark_length(text):].lstrip(b" \t\r\n").startswith(b"{")


def check(path_or_text: Union[str, bytes, "_os.PathLike[str]"], strict: bool = False, *,
          max_size: int = _MAX_SIZE) -> CheckResult:
    """Checks one document as ``tavrel-inspect --check`` does (with ``strict``, as ``--check --strict``).

    ``path_or_text`` is a path, or the document's JSON text: bytes, or a str that starts with "{".
    Documents longer than ``max_size`` bytes (0: no limit) are unreadable ("too-large")."""
    if _is_text(path_or_text):
        text = path_or_text.encode("utf-8", "surrogateescape") if isinstance(path_or_text, str) else bytes(path_or_text)
        status, error, findings = _check_document(text, True, strict, 0)
        path = ""
    else:
        path = _os.fspath(path_or_text)
        if isinstance(path, bytes):
            path = _os.fsdecode(path)
        status, error, findings = _check_document(_os.fsencode(path), False, strict, max_size)
    return CheckResult(path, status, CheckError(*error) if error else None,
                       tuple(CheckFinding(*finding) for finding in findings))


def documents(paths: Iterable[Union[str, "_os.PathLike[str]"]], glob: str = "*.json") -> Iterator[str]:
    """The documents ``tavrel-inspect --check`` takes from ``paths``, in its order: a file as it is; a
    folder searched for ``glob``, its names in byte order, links to folders not followed, names that start
    with "." only when ``glob`` does."""
    for path in paths:
        path = _os.fsdecode(_os.fspath(path))
        if path == "-" or not _os.path.isdir(path):
            yield path
            continue
        yield from _walk(path, glob)


def _walk(folder: str, glob: str) -> Iterator[str]:
    try:
        names = sorted(_os.listdir(folder), key=_os.fsencode)
    except OSError:
        yield folder  # unreadable, as the command reports it
        return
    for name in names:
        path = _os.path.join(folder, name)
        if _os.path.isdir(path) and not _os.path.islink(path):
            yield from _walk(path, glob)
        elif (_fnmatch.fnmatchcase(name, glob) and (not name.startswith(".") or glob.startswith("."))
              and _os.path.exists(path) and not _os.path.isdir(path)):
            yield path


def _check_strict(path: str) -> CheckResult:
    return check(path, True)


def check_many(paths: Iterable[Union[str, "_os.PathLike[str]"]], jobs: Optional[int] = None, *,
               strict: bool = False, glob: str = "*.json") -> list:
    """Checks every document of ``paths`` (files and folders, as :func:`documents` lists them) in a pool
    of ``jobs`` processes (default: the processors this process may use) and answers the results in
    order."""
    paths = list(documents(paths, glob))
    if jobs is None:
        jobs = len(_os.sched_getaffinity(0))
    if jobs <= 1 or len(paths) <= 1:
        return [check(path, strict) for path in paths]
    # Large chunks: a document of 100 nodes is checked in well under a millisecond, about what sending
    # one task to a process costs.
    chunk = max(1, min(256, len(paths) // (jobs * 4)))
    with _futures.ProcessPoolExecutor(max_workers=jobs) as pool:
        return list(pool.map(_check_strict if strict else check, paths, chunksize=chunk))


def summarize(results: Iterable[CheckResult]) -> dict:
    """The counts of ``results`` as ``tavrel-inspect --check --format json`` gives them in "summary"."""
    summary = {"documents": 0, "clean": 0, "findings": 0, "unreadable": 0, "byReason": {}, "byError": {}}
    for result in results:
        summary["documents"] += 1
        summary[result.status] += 1
        if result.error:
            summary["byError"][result.error.code] = summary["byError"].get(result.error.code, 0) + 1
        for finding in result.findings:
            summary["byReason"][finding.reason] = summary["byReason"].get(finding.reason, 0) + 1
    for key in ("byReason", "byError"):
        summary[key] = dict(sorted(summary[key].items()))
    return summary
