# SPDX-License-Identifier: MIT
"""Reading from Python: the same tree as the library's, the reasons of failures, the report, the views."""

import collections.abc
import enum
import os

import pytest

import tavrel
from treedump import dump


@pytest.fixture
def reference(tmp_path, helper):
    """The C++-built document with every kind, attribute and value form."""
    path = tmp_path / "reference.json"
    helper.build(path)
    return path


def test_documents_read_as_the_library_reads_them(fixtures, reference, helper):
    for path in (os.path.join(fixtures, "worked-example-pretty-printed.json"), str(reference)):
        assert dump(tavrel.read(path)) == helper.dump(path)


def test_a_text_reads_as_its_file(reference):
    text = reference.read_bytes()
    expected = dump(tavrel.read(reference))
    assert dump(tavrel.read_text(text)) == expected
    assert dump(tavrel.read_text(text.decode())) == expected
    assert tavrel.read_text(text).path is None
    assert tavrel.read(reference).path == str(reference)


def test_the_report_lists_what_the_reader_dropped():
    text = '{"children":[{"type":"nope"}],"properties":{"custom":{"x":{"a":1}}}}'
    document = tavrel.read_text(text, report=True)
    findings = document.findings
    assert [(f.path, f.reason) for f in findings] == [
        ("children[0]", tavrel.Reason.UNKNOWN_NODE_KIND),
        ("properties.custom.x", tavrel.Reason.OBJECT_VALUE)]
    assert all(f.text.startswith("dropped: ") for f in findings)
    assert findings[0].reason.stable_name == "unknown-node-kind"
    assert tavrel.read_text(text).findings is None
    assert tavrel.read_text("{}", report=True).findings == []


def test_the_report_is_the_one_tavrel_inspect_prints(fixtures):
    base = os.path.join(fixtures, "tool-output", "every-dropped-part")
    findings = tavrel.read(base + ".json", report=True).findings
    with open(base + ".check.expected") as expected:
        assert [f"{f.path}: {f.text}" for f in findings] == expected.read().splitlines()[:-1]
    assert all(type(f.reason) is tavrel.Reason for f in findings)


def test_reasons_are_the_library_stable_names():
    for reason in tavrel.Reason:
        assert reason.name == reason.stable_name.upper().replace("-", "_")
    assert issubclass(tavrel.Reason, enum.IntEnum)
    assert tavrel.Reason.EMPTY_ARRAY_KIND == 17


def error_of(call):
    with pytest.raises(tavrel.DocumentError) as caught:
        call()
    error = caught.value
    assert str(error) == error.message
    return error


def nested(path, folders):
    document = tavrel.Document(path)
    node = document
    for _ in range(folders):
        node = node.add_folder("f")
    return document


def test_every_reachable_error_raises_with_its_code_message_and_position(tmp_path, fixtures, helper):
    limit = helper.nesting_limit()
    (tmp_path / "plain").write_text("x")
    not_json = os.path.join(fixtures, "tool-output", "not-json-at-line-3-column-20.json")
    not_json_offset = len(b"".join(open(not_json, "rb").readlines()[:2])) + 19
    cases = [
        # call, code, start of the message, (line, column, offset) or None
        (lambda: tavrel.read(tmp_path / "none.json"), tavrel.ErrorCode.CANNOT_READ,
         f"{tmp_path}/none.json: cannot read: No such file or directory", None),
        (lambda: tavrel.read(tmp_path), tavrel.ErrorCode.CANNOT_READ, f"{tmp_path}: cannot read: ", None),
        (lambda: tavrel.read(not_json), tavrel.ErrorCode.NOT_JSON, f"{not_json}:3:20: not JSON",
         (3, 20, not_json_offset)),
        (lambda: tavrel.read_text('{\n"\u00e9\u00e9": x}'), tavrel.ErrorCode.NOT_JSON, "JSON text:2:7: not JSON",
         (2, 7, 10)),
        (lambda: tavrel.read_text('{"a":'), tavrel.ErrorCode.NOT_JSON, "JSON text:1:6: not JSON", (1, 6, 5)),
        (lambda: tavrel.read(os.path.join(fixtures, "tool-output", "top-level-array.json")),
         tavrel.ErrorCode.NOT_AN_OBJECT, os.path.join(fixtures, "tool-output", "top-level-array.json"), None),
        (lambda: tavrel.read_text("[" * (limit + 1)), tavrel.ErrorCode.TOO_DEEP, f"JSON text:1:{limit + 1}: ",
         (1, limit + 1, limit)),
        (lambda: tavrel.read_text(""), tavrel.ErrorCode.NO_FILE_PATH, "JSON text: cannot read: ", None),
        (lambda: tavrel.read_text("{}").save(), tavrel.ErrorCode.NO_FILE_PATH, "JSON text: cannot write: ", None),
        (lambda: tavrel.Document(tmp_path / "plain" / "house.json").save(), tavrel.ErrorCode.CANNOT_WRITE,
         f"{tmp_path}/plain/house.json: cannot write: Not a directory", None),
        (lambda: nested(tmp_path / "deep.json", limit // 2).save(), tavrel.ErrorCode.TOO_DEEP,
         f"{tmp_path}/deep.json: ", None),
        (lambda: nested(tmp_path / "deep.json", limit // 2).to_json(), tavrel.ErrorCode.TOO_DEEP,
         f"{tmp_path}/deep.json: ", None),
    ]
    if "TOO_LARGE" in tavrel.ErrorCode.__members__:
        cases.append((lambda: tavrel.read(not_json, limit=10), tavrel.ErrorCode.TOO_LARGE, not_json, None))
    for call, code, message, position in cases:
        error = error_of(call)
        assert (error.code, type(error.code)) == (code, tavrel.ErrorCode), message
        assert error.message.startswith(message), error.message
        assert (error.line, error.column, error.offset) == (position or (None, None, None)), message
    assert not (tmp_path / "deep.json").exists()


def test_each_kind_has_its_class_and_attributes(reference):
    document = tavrel.read(reference)
    models, sheets = document.children
    structure = models.children[0]
    zarn, entrance = structure.children
    plan = sheets.children[0]
    view, sheet = plan.children
    assert [type(n) for n in (document, models, structure, zarn, entrance, plan, view, sheet)] == [
        tavrel.Document, tavrel.Folder, tavrel.Geometry3d, tavrel.Resource, tavrel.View3d, tavrel.Geometry2d,
        tavrel.View2d, tavrel.Resource]
    assert (document.kind, models.kind, view.kind) == (tavrel.NodeKind.DESIGN, tavrel.NodeKind.FOLDER,
                                                       tavrel.NodeKind.VIEW2D)
    assert (document.name, document.status, document.progress, document.channel, document.order,
            document.use_as_default, document.has_thumbnail, document.urn) == (
        "Maison \u2615", "success", "100%", "nightly", -3, True, None, "urn:house")
    assert (models.role, sheets.role, sheets.status, sheets.order) == ("models", None, None, None)
    assert (structure.units, structure.viewable_id, structure.intermediate_file) == ("m", "v1", None)
    assert (zarn.urn, zarn.role, zarn.mime_type) == ("$file$/output/3d/structure.qel", "graphics",
                                                     "application/veltrane-qel")
    assert entrance.set_name == "Views"
    assert entrance.camera == tavrel.Camera((1, 2, 3), (4, 5, 6), (0, 1, 0), 0.5, 0.25, 1.5, 2)
    assert (plan.units, plan.intermediate_file, plan.intermediate_id, plan.view_to_model_transform) == (
        "mm", "out/plan.svf", "p1", (1.0, 0.0, 0.0, 1.0))
    assert view.view_box == (0.0, 0.0, 841.0, 594.0)
    assert (sheet.name, sheet.role, sheet.id, sheet.urn, sheet.mime_type, sheet.file_size,
            sheet.file_resolution) == ("", "thumbnail", "t1", "$file$/output/plan.png", "image/png", 5000000000,
                                       (640, 480))
    assert sheet.guid == "00000000-0000-4000-8000-000000000008"


def test_lists_are_sequences(reference):
    document = tavrel.read(reference)
    children, properties, messages = document.children, document.properties, document.messages
    for items in (children, properties, messages):
        assert isinstance(items, collections.abc.Sequence)
        everything = list(items)
        assert len(everything) == len(items) > 1
        assert [items[i] for i in range(len(items))] == everything
        assert items[-1] == everything[-1] and items[-len(items)] == everything[0]
        assert items[::-1] == everything[::-1] and items[1:] == everything[1:] and items[5:2] == []
        assert list(reversed(items)) == everything[::-1]
        assert items.index(everything[-1]) == len(items) - 1 and items.count(everything[0]) == 1
        for index in (len(items), -len(items) - 1):
            with pytest.raises(IndexError):
                items[index]
    assert [c.name for c in children] == ["Models", "Sheets"]


def test_properties_are_found_by_identifier_and_section(reference):
    properties = tavrel.read(reference).properties
    author = properties["author"]
    assert (author.id, author.section, author.kind, author.values, author.value, len(author)) == (
        "author", "source", tavrel.PropertyKind.STRING, ("Translator 4.2",), "Translator 4.2", 1)
    assert properties.find("revision", "source").values == (7.0,)
    assert properties.find("revision", "custom") is None and properties.find("absent") is None
    assert properties.find("name", tavrel.INTERNAL).values == ("Maison \u2615",)
    assert properties.find("selectable", tavrel.HIDDEN).value is True
    assert [(p.id, p.values) for p in properties if p.section == "custom"] == [
        ("layers", ("Walls", "Roof")), ("sizes", (1.0, 2.5)), ("flags", (True, False)), ("none", ())]
    assert (properties["comment"].kind, properties["comment"].values) == (tavrel.PropertyKind.NULL, (None,))
    assert properties["huge"].value == 1e300 and properties["ratio"].value == 0.1
    assert "author" in properties and "absent" not in properties and author in properties
    with pytest.raises(KeyError):
        properties["absent"]
    with pytest.raises(ValueError):
        properties["layers"].value


def test_messages_are_named_tuples(reference):
    messages = tavrel.read(reference).messages
    assert messages[1] == tavrel.Message(tavrel.MessageType.WARNING, "Texture not found", "W12", "brick.png", "")
    assert messages[-1].type is tavrel.MessageType.ERROR and messages[-1].argument2 == "Ground floor"
    assert [m.code for m in messages[:2]] == ["I1", "W12"]


def test_nodes_are_found_by_guid(reference):
    document = tavrel.read(reference)
    found = document.find("00000000-0000-4000-8000-000000000007")
    assert found == document.children[1].children[0].children[0] and found.name == "Plan view"
    assert document.find(document.guid) == document and type(document.find(document.guid)) is tavrel.Document
    assert document.children[1].find("00000000-0000-4000-8000-000000000002") is None
    assert document.find("nobody") is None


def test_reprs_show_kind_name_and_guid(reference):
    document = tavrel.read(reference)
    plan = document.find("00000000-0000-4000-8000-000000000006")
    assert repr(plan) == "<tavrel.Geometry2d name='Ground floor' guid='00000000-0000-4000-8000-000000000006'>"
    assert repr(document).startswith("<tavrel.Document name='Maison \u2615' guid='00000000-0000-4000-8000-000000000000'")
    assert repr(document.properties["layers"]) == "<tavrel.Property 'custom' 'layers' ('Walls', 'Roof')>"
