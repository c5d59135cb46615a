# SPDX-License-Identifier: MIT
"""Objects keep their document alive, removed ones raise, and reading and saving let other threads run."""

import gc
import threading

import pytest

import tavrel

WORKED_EXAMPLE = "worked-example-pretty-printed.json"

can_remove = pytest.mark.skipif(not hasattr(tavrel.Node, "remove_child"),
                                reason="the library this module was built against cannot remove")


def test_nodes_and_properties_outlive_their_document_object(fixtures):
    document = tavrel.read(f"{fixtures}/{WORKED_EXAMPLE}")
    model = document.children[0]
    resource = model.children[0]
    layers = model.properties["layers"]
    views = (model.children, model.properties, document.messages)
    iterator = iter(model.properties)
    del document
    gc.collect()
    assert (model.name, resource.guid, layers.values) == ("Model", "a3c7e5d1-09f2-4b6a-8e3d-71f4b2c9d068",
                                                          ("Walls", "Roof"))
    assert [len(view) for view in views] == [1, 6, 1] and next(iterator).id == "type"
    assert model.document.name == "House"
    del model, views, iterator
    gc.collect()
    assert layers.section == "custom" and resource.document.find(resource.guid) == resource


def test_a_built_document_lives_on_in_its_last_node(tmp_path):
    leaf = tavrel.Document(tmp_path / "d.json", "D").add_folder("a").add_folder("b")
    gc.collect()
    leaf.set_property("x", 1, "custom")
    leaf.document.save()
    assert tavrel.read(tmp_path / "d.json").children[0].children[0].properties["x"].value == 1.0


@can_remove
def test_removed_nodes_and_properties_raise_instead_of_crashing(reference_document):
    document = reference_document
    models, sheets = document.children
    structure = models.children[0]
    entrance = structure.children[1]
    camera_property = entrance.properties.find("camera")
    plan_view = sheets.children[0].children[0]
    document.remove_child(0)
    gc.collect()
    for removed in (models, structure, entrance):
        with pytest.raises(ReferenceError, match="node was removed"):
            removed.name
        with pytest.raises(ReferenceError):
            removed.add_folder("x")
        assert "(removed)" in repr(removed)
    with pytest.raises(ReferenceError, match="property was removed"):
        camera_property.values
    # Everything else stays, and a node made later (at a reused address, perhaps) is alive.
    assert [c.name for c in document.children] == ["Sheets"] and plan_view.view_box is not None
    made = [document.add_folder(f"new {i}") for i in range(50)]
    assert made[-1].name == "new 49"
    with pytest.raises(ReferenceError):
        models.children

    author = document.properties["author"]
    index = list(document.properties).index(author)
    revision = document.properties["revision"]
    del document.properties[index]
    with pytest.raises(ReferenceError):
        author.value
    assert revision.value == 7.0 and "author" not in document.properties

    count = len(document.messages)
    document.remove_message(-1)
    del document.messages[0]
    assert len(document.messages) == count - 2
    del document.children[-1]
    with pytest.raises(ReferenceError):
        made[-1].name
    for call in (lambda: document.remove_child(100), lambda: document.remove_property(-1000),
                 lambda: document.remove_message(len(document.messages))):
        with pytest.raises(IndexError):
            call()


@pytest.fixture
def reference_document(tmp_path, helper):
    helper.build(tmp_path / "reference.json")
    return tavrel.read(tmp_path / "reference.json")


@pytest.fixture(scope="module")
def big_documents(tmp_path_factory):
    """Two documents large enough that reading one takes a while."""
    paths = []
    for which in range(2):
        path = tmp_path_factory.mktemp("big") / f"big{which}.json"
        with tavrel.Document(path, f"Big {which}") as document:
            for i in range(300):
                folder = document.add_folder(f"folder {i}")
                for j in range(60):
                    node = folder.add_geometry3d(f"model {j}")
                    node.set_property("size", [i, j], "custom")
        paths.append(path)
    return paths


def test_two_threads_read_two_documents(big_documents):
    results = {}

    def read(path):
        document = tavrel.read(path)
        results[path] = (document.name, len(document.children), len(document.children[-1].children))

    threads = [threading.Thread(target=read, args=(path,)) for path in big_documents]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert sorted(results.values()) == [("Big 0", 300, 60), ("Big 1", 300, 60)]


def test_reading_and_saving_release_the_gil(big_documents):
    steps = 0
    thread = threading.Thread(target=tavrel.read, args=(big_documents[0],))
    thread.start()
    while thread.is_alive():
        steps += 1
    thread.join()
    assert steps > 1000  # the main thread ran while the other one read

    document = tavrel.read(big_documents[1])
    node = document.children[0]
    seen_busy = False
    thread = threading.Thread(target=document.save)
    thread.start()
    while thread.is_alive():
        try:
            node.name
        except RuntimeError as error:
            assert "being read or saved" in str(error)
            seen_busy = True
    thread.join()
    assert seen_busy and node.name == "folder 0"


SLICES = [slice(1, 3), slice(None), slice(2, None), slice(None, -1), slice(None, None, 2),
          slice(None, None, -3), slice(4, 0, -1), slice(5, 2), slice(-10, 10)]


@can_remove
@pytest.mark.parametrize("cut", SLICES, ids=str)
def test_slice_deletion_removes_what_a_list_would(cut):
    document = tavrel.read_text('{"name": "D"}')
    for i in range(6):
        folder = document.add_folder(f"f{i}")
        folder.add_folder("inner")
        document.add_message(tavrel.MessageType.INFO, f"m{i}")
        folder.set_property(f"p{i}", i, "custom")
    node = document.children[0]
    expected_children = [f"f{i}" for i in range(6)]
    removed = [document.children[i] for i in range(6)][cut]
    del expected_children[cut]
    del document.children[cut]
    assert [child.name for child in document.children] == expected_children
    for gone in removed:
        with pytest.raises(ReferenceError):
            gone.name
    if 0 not in range(6)[cut]:
        assert node.children[0].name == "inner"

    expected_messages = [f"m{i}" for i in range(6)]
    del expected_messages[cut]
    del document.messages[cut]
    assert [message.text for message in document.messages] == expected_messages

    ids = [p.id for p in document.properties]
    del ids[cut]
    del document.properties[cut]
    assert [p.id for p in document.properties] == ids
