# SPDX-License-Identifier: MIT
"""Building and saving from Python: the same bytes as the library's own calls, values and their kinds."""

import math
import re

import pytest

import tavrel


def build_reference(path):
    """The same document as build() in tests/python/PythonTestHelper.cpp, through the module."""
    document = tavrel.Document(path, "Maison \u2615")
    document.guid = "00000000-0000-4000-8000-000000000000"
    document.status = "success"
    document.progress = "100%"
    document.channel = "nightly"
    document.order = -3
    document.use_as_default = True
    document.urn = "urn:house"
    document.set_property("author", "Translator 4.2", "source")
    document.set_property("revision", 7, "source")
    document.set_property("ratio", 0.1, "source")
    document.set_property("huge", 1e300, "source")
    document.set_property("checked", False, "source")
    document.set_property("comment", None, "source")
    document.set_property("layers", ["Walls", "Roof"], "custom")
    document.set_property("sizes", (1, 2.5), "custom")
    document.set_property("flags", [True, False], "custom")
    document.set_property("none", [], "custom")
    document.set_property("selectable", True, tavrel.HIDDEN)
    document.add_message(tavrel.MessageType.INFO, "Started", "I1")
    document.add_message(tavrel.MessageType.WARNING, "Texture not found", "W12", "brick.png")
    document.add_message(tavrel.MessageType.ERROR, "Hatch %1 in %2", "E3", "ANSI31", "Ground floor")

    models = document.add_folder("Models")
    models.guid = "00000000-0000-4000-8000-000000000001"
    models.role = "models"
    model = models.add_geometry3d("Structure")
    model.guid = "00000000-0000-4000-8000-000000000002"
    model.units = "m"
    model.viewable_id = "v1"
    model.add_zarn_resources("output/3d/structure.qel", "output\\3d\\").guid = "00000000-0000-4000-8000-000000000003"
    entrance = model.add_view3d("Entrance")
    entrance.guid = "00000000-0000-4000-8000-000000000004"
    entrance.set_name = "Views"
    entrance.set_camera(tavrel.Camera((1, 2, 3), (4, 5, 6), (0, 1, 0), 0.5, 0.25, 1.5, 2))

    sheets = document.add_folder("Sheets")
    sheets.guid = "00000000-0000-4000-8000-000000000005"
    plan = sheets.add_geometry2d("Ground floor")
    plan.guid = "00000000-0000-4000-8000-000000000006"
    plan.units = "mm"
    plan.intermediate_file = "out\\plan.svf"
    plan.intermediate_id = "p1"
    plan.set_view_to_model_transform(1, 0, 0, 1)
    view = plan.add_view2d("Plan view")
    view.guid = "00000000-0000-4000-8000-000000000007"
    view.set_view_box(0, 0, 841, 594)
    sheet = plan.add_resource()
    sheet.guid = "00000000-0000-4000-8000-000000000008"
    sheet.role = "thumbnail"
    sheet.id = "t1"
    sheet.set_bubble_urn("./output/plan.png")
    sheet.mime_type = "image/png"
    sheet.file_size = 5000000000
    sheet.set_file_resolution(640, 480)
    return document


def test_a_document_built_from_python_is_the_one_built_in_cpp(tmp_path, helper):
    helper.build(tmp_path / "cpp.json")
    document = build_reference(tmp_path / "python.json")
    document.save()
    expected = (tmp_path / "cpp.json").read_bytes()
    assert (tmp_path / "python.json").read_bytes() == expected
    assert document.to_json().encode() == expected


def test_python_values_choose_the_kind_and_the_array_form(tmp_path):
    node = tavrel.Document(tmp_path / "d.json").add_folder("f")
    cases = [
        ("s", "text", tavrel.PropertyKind.STRING, ("text",)),
        ("i", 3, tavrel.PropertyKind.NUMBER, (3.0,)),
        ("f", -0.5, tavrel.PropertyKind.NUMBER, (-0.5,)),
        ("b", True, tavrel.PropertyKind.BOOLEAN, (True,)),
        ("n", None, tavrel.PropertyKind.NULL, (None,)),
        ("ls", ["a", "b"], tavrel.PropertyKind.STRING, ("a", "b")),
        ("ln", [1, 2.5, 2**60], tavrel.PropertyKind.NUMBER, (1.0, 2.5, float(2**60))),
        ("lb", (False,), tavrel.PropertyKind.BOOLEAN, (False,)),
        ("le", [], tavrel.PropertyKind.STRING, ()),
    ]
    for identifier, value, kind, values in cases:
        made = node.set_property(identifier, value, "custom")
        assert (made.id, made.section, made.kind, made.values) == (identifier, "custom", kind, values)
        assert type(made.values[0]) is type(values[0]) if values else True
        assert node.properties.find(identifier, "custom") == made
    # The find-or-create rule of the library: the same identifier and kind reuses the property.
    assert node.set_property("i", 4, "other").values == (4.0,) and node.properties["i"].section == "custom"
    assert node.set_property("ls", ["c"], "custom").values == ("a", "b", "c")
    assert math.isnan(node.set_property("nan", math.nan, "custom").value)


def test_other_values_raise_type_error_naming_them_and_change_nothing(tmp_path):
    node = tavrel.Document(tmp_path / "d.json")
    before = len(node.properties)
    for value, named in [({"a": 1}, "{'a': 1} (a dict)"), (b"x", "b'x' (a bytes)"), (1j, "1j (a complex)"),
                         ([1, "x"], "[1, 'x'] (a list)"), ([None], "None (a NoneType)"),
                         (["a", ["b"]], "['b'] (a list)"), ([True, 1], "[True, 1] (a list)")]:
        with pytest.raises(TypeError, match="cannot store " + re.escape(named)):
            node.set_property("x", value, "custom")
    assert len(node.properties) == before
    with pytest.raises(OverflowError):
        node.set_property("x", 10**400, "custom")


def test_values_are_added_and_set_by_the_property_kind(tmp_path):
    node = tavrel.Document(tmp_path / "d.json")
    numbers = node.set_property("n", 1, "custom")
    numbers.set_value(2)
    assert numbers.values == (2.0,)
    numbers.add_value(3.5)
    numbers.set_value(4)  # more than one value: appended, as the library does
    assert numbers.values == (2.0, 3.5, 4.0)
    texts = node.set_property("t", "a", "custom")
    texts.add_value("b")
    flags = node.set_property("b", [], "custom")
    assert flags.kind == tavrel.PropertyKind.STRING
    for prop, wrong in [(numbers, "1"), (numbers, True), (texts, 1), (node.set_property("z", None, "c"), 1),
                        (node.set_property("y", False, "c"), 0)]:
        with pytest.raises(TypeError, match="cannot store"):
            prop.add_value(wrong)
        with pytest.raises(TypeError, match="cannot store"):
            prop.set_value(wrong)
    assert texts.values == ("a", "b")


def test_the_context_manager_saves_on_a_clean_exit_only(tmp_path):
    with tavrel.Document(tmp_path / "saved.json", "House") as document:
        document.add_folder("Models")
    assert tavrel.read(tmp_path / "saved.json").children[0].name == "Models"
    with pytest.raises(ZeroDivisionError):
        with tavrel.Document(tmp_path / "not-saved.json", "House") as document:
            document.add_folder("Models")
            1 / 0
    assert not (tmp_path / "not-saved.json").exists()
    with pytest.raises(tavrel.DocumentError) as caught:
        with tavrel.Document(tmp_path / "missing" / "house.json"):
            pass
    assert caught.value.code == tavrel.ErrorCode.CANNOT_WRITE


def test_a_document_is_saved_again_after_changes_and_failures(tmp_path):
    (tmp_path / "plain").write_text("x")
    document = tavrel.read_text('{"name":"House"}')
    with pytest.raises(tavrel.DocumentError):
        document.save()
    document = tavrel.Document(tmp_path / "house.json", "House", report=True)
    document.save()
    document.add_folder("Models").set_property("x", math.inf, "custom")
    document.save()
    assert [f.reason for f in document.findings] == [tavrel.Reason.NOT_FINITE]
    assert len(tavrel.read(tmp_path / "house.json").children) == 1


def test_texts_that_are_not_utf8_keep_their_bytes():
    document = tavrel.read_text(b'{"name":"caf\xe9 \xff"}')
    assert document.name == "caf\udce9 \udcff"
    assert b'"name":"caf\xe9 \xff"' in document.to_json().encode("utf-8", "surrogateescape")
    document.set_property("raw", "\udcfe", "custom")
    assert b'"raw":"\xfe"' in document.to_json().encode("utf-8", "surrogateescape")
