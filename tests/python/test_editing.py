# SPDX-License-Identifier: MIT
"""Changing a tree from Python: attributes are set, refused in Python's words and removed by del; a property
is replaced by node.properties[section, id] = value or added to by append_property; add_message refuses
what a document cannot hold."""

import json
import re

import pytest

import tavrel

can_remove = pytest.mark.skipif(not hasattr(tavrel.Node, "remove_child"),
                                reason="the library this module was built against cannot remove")


def new_tree():
    document = tavrel.read_text('{"name": "D"}')
    geometry3d = document.add_geometry3d("G")
    return document, {
        "node": document.add_folder("F"), "folder": document.add_folder("R"),
        "resource": geometry3d.add_resource(), "geometry2d": document.add_geometry2d("P"),
        "geometry3d": geometry3d, "view2d": document.add_view2d("V"), "view3d": document.add_view3d("W"),
        "document": document}


# (owner, attribute, its key in the document, a value, another value of a type it refuses)
ATTRIBUTES = [
    ("node", "status", "status", "success", 1),
    ("node", "progress", "progress", "50%", 0.5),
    ("node", "channel", "channel", "nightly", b"x"),
    ("node", "order", "order", 7, "7"),
    ("node", "use_as_default", "useAsDefault", True, "yes"),
    ("folder", "role", "role", "models", 3),
    ("resource", "id", "id", "r1", 1),
    ("resource", "urn", "urn", "$file$/a.bin", 1),
    ("resource", "mime_type", "mime", "image/png", 1),
    ("resource", "file_size", "size", 2**40, 1.5),
    ("geometry2d", "units", "units", "mm", 1),
    ("geometry2d", "intermediate_file", "intermediateFile", "a/b.svf", 1),
    ("geometry3d", "intermediate_id", "intermediateID", "i1", 1),
    ("geometry3d", "viewable_id", "viewableID", "v1", 1),
    ("view3d", "set_name", "set", "Views", 1),
    ("document", "urn", "urn", "urn:house", 1),
]


def attribute_ids(node):
    return [(p.section, p.id) for p in node.properties]


@can_remove
@pytest.mark.parametrize("owner, name, key, value, wrong", ATTRIBUTES, ids=[a[1] for a in ATTRIBUTES])
def test_attributes_are_set_refused_by_name_and_removed_by_del(owner, name, key, value, wrong):
    document, nodes = new_tree()
    node = nodes[owner]
    cls = type(node).__mro__[[name in vars(c) for c in type(node).__mro__].index(True)].__name__
    setattr(node, name, value)
    assert getattr(node, name) == value
    for refused, words in ((None, "not None (del removes the attribute)"), (wrong, f"not {type(wrong).__name__}")):
        with pytest.raises(TypeError) as error:
            setattr(node, name, refused)
        assert str(error.value).startswith(f"{cls}.{name} takes ") and words in str(error.value)
        assert getattr(node, name) == value
    # A user's property of the same key is the user's: del leaves it, and the getter reads the attribute.
    node.append_property(key, "user's", "custom")
    assert getattr(node, name) == value
    delattr(node, name)
    assert (tavrel.INTERNAL, key) not in node.properties
    assert node.properties["custom", key].values == ("user's",)
    del node.properties["custom", key]
    assert getattr(node, name) is None
    delattr(node, name)  # absent already: nothing to remove
    assert getattr(node, name) is None


@can_remove
def test_set_attributes_of_several_values_are_removed_by_del_and_set_anew():
    document, nodes = new_tree()
    view, plan, box, resource = nodes["view3d"], nodes["geometry2d"], nodes["view2d"], nodes["resource"]
    for _ in range(2):  # each set_… appends: the second call leaves too many values to read
        view.set_camera(tavrel.Camera(integer=1))
        plan.set_view_to_model_transform(1, 0, 0, 1)
        box.set_view_box(0, 0, 10, 10)
        resource.set_file_resolution(640, 480)
    assert (plan.view_to_model_transform, box.view_box, resource.file_resolution) == (None, None, None)
    del view.camera, plan.view_to_model_transform, box.view_box, resource.file_resolution
    view.set_camera(tavrel.Camera(integer=2))
    plan.set_view_to_model_transform(2, 0, 0, 2)
    box.set_view_box(0, 0, 5, 5)
    resource.set_file_resolution(32, 16)
    assert view.camera.integer == 2 and resource.file_resolution == (32, 16)
    assert (plan.view_to_model_transform, box.view_box) == ((2, 0, 0, 2), (0, 0, 5, 5))
    with pytest.raises(AttributeError):
        view.camera = tavrel.Camera()


def test_numbers_out_of_range_raise_value_error_naming_the_attribute():
    document, nodes = new_tree()
    with pytest.raises(ValueError, match=r"^Node\.order takes an int from -2147483648 to 2147483647$"):
        document.order = 2**31
    with pytest.raises(ValueError, match=r"^Resource\.file_size takes an int from"):
        nodes["resource"].file_size = 2**63
    assert document.order is None and nodes["resource"].file_size is None


def test_help_names_the_module_classes():
    import pydoc
    text = pydoc.render_doc(tavrel, renderer=pydoc.plaintext)
    assert re.findall(r"\w+::\w+", text) == []  # no C++ names
    assert "add_folder(self: tavrel.Node, name: str) -> tavrel.Folder" in text
    assert "find(self: tavrel.Node, guid: str) -> tavrel.Node | None" in text
    assert "section: str) -> tavrel.Property" in text and "__enter__(self: tavrel.Document) -> tavrel.Document" in text
    assert "document" in vars(tavrel.Node) and "-> tavrel.Document" in tavrel.Node.document.fget.__doc__


def values(document, section, key):
    return [(p.kind, p.values) for p in document.properties if (p.section, p.id) == (section, key)]


N, S, B = tavrel.PropertyKind.NUMBER, tavrel.PropertyKind.STRING, tavrel.PropertyKind.BOOLEAN


# (what the node holds first, the value given, what the key holds after replacing, after appending)
REPLACING = [
    (["Walls", "Slabs", "Roof"], ["Walls", "Slabs"], [(S, ("Walls", "Slabs"))],
     [(S, ("Walls", "Slabs", "Roof", "Walls", "Slabs"))]),
    (["a", "b"], 3, [(N, (3.0,))], [(S, ("a", "b")), (N, (3.0,))]),
    ("a", "b", [(S, ("b",))], [(S, ("b",))]),
    ("a", ["b"], [(S, ("b",))], [(S, ("a", "b"))]),
    (1, [], [(S, ())], [(N, (1.0,)), (S, ())]),
    (True, None, [(tavrel.PropertyKind.NULL, (None,))], [(B, (True,)), (tavrel.PropertyKind.NULL, (None,))]),
    (None, [False, True], [(B, (False, True))], [(tavrel.PropertyKind.NULL, (None,)), (B, (False, True))]),
]


@can_remove
@pytest.mark.parametrize("first, value, replaced, appended", REPLACING)
def test_assigning_a_key_replaces_and_append_property_appends(first, value, replaced, appended):
    for form in ("replace", "append", "set"):
        document = tavrel.read_text('{"name": "D"}')
        document.append_property("layers", first, "custom")
        document.append_property("layers", "elsewhere", "other")
        if form == "replace":
            document.properties["custom", "layers"] = value
        else:
            getattr(document, f"{form}_property")("layers", value, "custom")
        assert values(document, "custom", "layers") == (replaced if form == "replace" else appended), form
        assert values(document, "other", "layers") == [(S, ("elsewhere",))]


@can_remove
def test_replacing_keeps_the_place_of_a_single_value_and_removes_every_duplicate():
    document = tavrel.read_text('{"name": "D"}')
    document.append_property("a", "x", "custom")
    kept = document.append_property("n", 1, "custom")
    document.append_property("n", "text", "custom")  # another kind: a second property "n"
    document.append_property("z", "x", "custom")
    document.properties["custom", "n"] = 2
    assert kept.values == (2.0,) and document.properties["custom", "n"] == kept
    assert [p.id for p in document.properties if p.section == "custom"] == ["a", "n", "z"]
    replaced = document.properties["custom", "a"]
    document.properties["custom", "a"] = ["x", "y"]  # two values: a new property, at the end
    with pytest.raises(ReferenceError):
        replaced.values
    assert [p.id for p in document.properties if p.section == "custom"] == ["n", "z", "a"]
    del document.properties["custom", "n"]
    assert ("custom", "n") not in document.properties and ("custom", "a") in document.properties
    with pytest.raises(KeyError) as missing:
        del document.properties["custom", "n"]
    assert missing.value.args == (("custom", "n"),)
    with pytest.raises(KeyError):
        document.properties["other", "a"]


@pytest.mark.parametrize("key", [("custom",), ("custom", "a", "b"), ("custom", 1), (None, "a")])
def test_a_key_is_a_section_and_an_identifier(key):
    document = tavrel.read_text('{"name": "D"}')
    for use in (lambda: document.properties[key], lambda: document.properties.__setitem__(key, 1),
                lambda: key in document.properties):
        with pytest.raises(TypeError, match=r"\(section, identifier\)"):
            use()
    assert len(document.properties) == 5


class Exploding(list):
    def __iter__(self):
        raise RuntimeError("refused")


# Values whose conversion fails part-way: nothing of them reaches the node, whichever form is used.
@pytest.mark.parametrize("value, error", [([1, 10**400], OverflowError), (["ok", "\udfff"], UnicodeError),
                                          ([1, "a"], TypeError), (Exploding([1]), RuntimeError),
                                          ({"a": 1}, TypeError)])
def test_a_value_that_fails_part_way_changes_nothing(value, error):
    document = tavrel.read_text('{"name": "D", "properties": {"custom": {"n": [5, 6]}}}')
    before = document.to_json()
    forms = [lambda: document.set_property("n", value, "custom"),
             lambda: document.append_property("n", value, "custom"),
             lambda: document.append_property("new", value, "custom")]
    if hasattr(tavrel.Node, "remove_child"):
        forms.append(lambda: document.properties.__setitem__(("custom", "n"), value))
    for form in forms:
        with pytest.raises(error):
            form()
        assert document.to_json() == before


@pytest.mark.parametrize("type", [3, 7, -1, 2**31 - 1])
def test_add_message_refuses_a_type_a_document_cannot_hold(type):
    document = tavrel.read_text('{"name": "D"}')
    with pytest.raises(ValueError, match=f"not {type}, which a document cannot hold"):
        document.add_message(type, "lost")
    document.add_message(2, "kept")
    assert [m.type for m in document.messages] == [tavrel.MessageType.ERROR]
    assert [m["message"] for m in json.loads(document.to_json())["messages"]] == ["kept"]
