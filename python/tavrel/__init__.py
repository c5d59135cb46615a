# SPDX-License-Identifier: MIT
"""Read, check, build and save Tavrel design documents.

A design document is a JSON file that keeps a translated design as a tree: a design root, folders, 2D and 3D
geometry, views and resources, each node with attributes, typed properties in named sections and messages.
This module is the C++ library libtavrel seen from Python: it reads with the library's own reader (the same
rules, reasons and report) and makes Python objects only for what is asked for.

    import tavrel
    document = tavrel.read("house.json", report=True)
    for finding in document.findings:
        print(finding.path, finding.reason.stable_name, finding.text)
    for child in document.children:
        print(child.kind.name, child.name, child.guid)

    with tavrel.Document("out.json", "House") as document:   # saved when the block ends cleanly
        model = document.add_geometry3d("Model")
        model.units = "m"
        model.properties["custom", "layers"] = ["Walls", "Roof"]   # replaces; append_property appends
"""

from typing import Union as _Union

from ._tavrel import *  # noqa: F401,F403
from ._tavrel import __version__  # noqa: F401
from ._check import CheckError, CheckFinding, CheckResult, check, check_many, documents, summarize  # noqa: F401

#: What a property's values are: str, float, bool or None.
Value = _Union[str, float, bool, None]

__all__ = [name for name in dir() if not name.startswith("_")]
