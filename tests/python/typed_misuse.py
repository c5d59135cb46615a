# SPDX-License-Identifier: MIT
"""Uses that the stubs must refuse, each on its own line (checked by test_surface)."""

import tavrel

document = tavrel.read(3)  # E: a path is a str or os.PathLike
document.name = "x"  # E: name is read only
document.children[0].units  # E: only geometry has units
document.set_property("x", {"a": 1}, "custom")  # E: not a property value
document.add_folder()  # E: a folder needs a name
tavrel.read("x").findings[0]  # E: findings may be None
