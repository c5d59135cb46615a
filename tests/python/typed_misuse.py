# SPDX-License-Identifier: MIT
"""Uses that the stubs must refuse, each on its own line (checked by test_surface)."""

import tavrel

document = tavrel.read(3)  # E: a path is a str or os.PathLike
document.name = "x"  # E: name is read only
document.children[0].units  # E: only geometry has units
document.set_property("x", {"a": 1}, "custom")  # E: not a property value
document.add_folder()  # E: a folder needs a name
tavrel.read("x").findings[0]  # E: findings may be None
document.status = None  # E: an attribute is removed by del, not set to None
tavrel.read("x").children[0].order = "3"  # E: order is an int
document.add_message(7, "lost")  # E: a type a document cannot hold
document.add_view3d("v").camera = tavrel.Camera()  # E: the camera is set by set_camera
document.properties["custom", 1] = 2  # E: a key is two str
document.properties["custom", "x"] = {"a": 1}  # E: not a property value
document.save(3)  # E: a path is a str, bytes or os.PathLike
