# SPDX-License-Identifier: MIT
"""Uses of the module that its stubs must accept under mypy --strict (checked, not run, by test_surface)."""

import copy
import pathlib

import tavrel


def walk(node: tavrel.Node) -> int:
    count = 1
    for child in node.children:
        count += walk(child)
    return count


def use(path: str) -> None:
    document = tavrel.read(path, report=True)
    findings: list[tavrel.Finding] = document.findings or []
    reasons = [finding.reason.stable_name for finding in findings]
    first: tavrel.Node = document.children[0]
    last_two: list[tavrel.Node] = document.children[-2:]
    author = document.properties.find("author", "source")
    values: tuple[tavrel.Value, ...] = author.values if author else ()
    code: tavrel.ErrorCode = tavrel.ErrorCode.NOT_JSON
    with tavrel.Document(path + ".out", "House") as built:
        model = built.add_geometry3d("Model")
        model.units = "m"
        model.set_property("layers", ["Walls", "Roof"], "custom")
        model.add_message(tavrel.MessageType.WARNING, "Texture not found", "W12")
        resource: tavrel.Resource = model.add_zarn_resources("structure.qel", "output")
        resource.file_size = 10
        view = model.add_view3d("Entrance")
        view.set_camera(tavrel.Camera(integer=2))
        camera = view.camera
        if camera is not None:
            print(camera.first_point[0] + camera.integer)
    print(walk(document), reasons, first.guid, last_two, values, code, document.to_json()[:10])


def edit(document: tavrel.Document) -> None:
    status: "str | None" = document.status
    document.status = "done"
    del document.status, document.urn
    document.properties["custom", "layers"] = ["Walls", "Slabs"]
    layers: tavrel.Property = document.properties["custom", "layers"]
    document.append_property("layers", "Roof", "custom")
    del document.properties["custom", "layers"]
    view = document.add_view3d("Entrance")
    del view.camera
    document.add_message(tavrel.MessageType.INFO, "Started")
    document.add_message(2, "Failed")
    document.save(b"other.json")
    document.save(pathlib.Path("other.json"))
    twin: tavrel.Document = copy.deepcopy(document.copy())
    read_back = tavrel.read(b"other.json", limit=10)
    print(status, layers, twin, read_back)
