# SPDX-License-Identifier: MIT
"""Pure Python cannot crash the interpreter through the module: Python code that an argument runs (__index__,
__iter__, __float__, a class's __new__) cannot pull a node from under a call, another thread cannot touch a
tree while a call uses it, objects that __new__ alone made refuse every use, and a read that waits on a pipe
gives way to Ctrl-C."""

import os
import signal
import subprocess
import sys
import textwrap
import threading

import pytest

import tavrel

can_remove = pytest.mark.skipif(not hasattr(tavrel.Node, "remove_child"),
                                reason="the library this module was built against cannot remove")


def document_with(*kinds):
    document = tavrel.read_text('{"name": "D"}')
    for kind in kinds:
        getattr(document, f"add_{kind}")(kind)
    return document


class Once:
    """Runs `action` the first time it is called."""

    def __init__(self, action):
        self.action = action

    def __call__(self):
        action, self.action = self.action, None
        if action:
            action()


def removing_sequence(base, items, action):
    """A `base` subclass holding items whose every way of being read runs `action` first (once)."""
    once = Once(action)

    class Sequence(base):
        def __len__(self):
            once()
            return base.__len__(self)

        def __getitem__(self, index):
            once()
            return base.__getitem__(self, index)

        def __iter__(self):
            once()
            return base.__iter__(self)

    return Sequence(items)


class Index:
    def __init__(self, value, action):
        self.value, self.action = value, action

    def __index__(self):
        self.action()
        return self.value


class Number:
    def __init__(self, value, action):
        self.value, self.action = value, Once(action)

    def __float__(self):
        self.action()
        return self.value


POINT = (0.0, 0.0, 1.0)


def camera_parts_removing(document):
    return removing_sequence(list, [POINT, POINT, POINT, 1.0, 2.0, 3.0, 4], lambda: document.remove_child(0))


def set_camera_as_its_sequence_removes_the_view():
    document = document_with("view3d")
    document.children[0].set_camera(camera_parts_removing(document))


def set_camera_as_a_number_removes_the_view():
    document = document_with("view3d")
    scalar = Number(1.0, lambda: document.remove_child(0))
    document.children[0].set_camera([POINT, POINT, POINT, scalar, 2.0, 3.0, 4])


def set_property_as_its_list_removes_the_node():
    document = document_with("folder")
    document.children[0].set_property("x", removing_sequence(list, ["a", "b"], lambda: document.remove_child(0)),
                                      "custom")


def set_property_as_its_tuple_removes_the_node():
    document = document_with("folder")
    document.children[0].set_property("x", removing_sequence(tuple, (1, 2), lambda: document.remove_child(0)),
                                      "custom")


def order_as_an_index_removes_the_node():
    document = document_with("folder")
    document.children[0].order = Index(3, lambda: document.remove_child(0))


def replacing_a_key_with_a_list_that_removes_the_node():
    document = document_with("folder")
    folder = document.children[0]
    folder.properties["custom", "x"] = removing_sequence(list, ["a"], lambda: document.remove_child(0))


def index_emptying(document, listed, value=0):
    def empty():
        while len(listed()):
            del listed()[0]
    return Index(value, empty)


def message_at_an_index_that_empties_the_list():
    document = document_with()
    document.add_message(tavrel.MessageType.WARNING, "only")
    return document.messages[index_emptying(document, lambda: document.messages)]


def child_at_an_index_that_empties_the_list():
    document = document_with("folder", "folder")
    return document.children[index_emptying(document, lambda: document.children)]


def property_at_an_index_that_empties_the_list():
    document = document_with()
    return document.properties[index_emptying(document, lambda: document.properties)]


def slice_whose_bound_empties_the_list():
    document = document_with("folder", "folder")
    return document.children[0:index_emptying(document, lambda: document.children, 2)]


def slice_of_messages_whose_making_removes_them(monkeypatch):
    document = document_with()
    for text in ("a", "b", "c"):
        document.add_message(tavrel.MessageType.INFO, text)
    make = tavrel.Message.__new__

    def removing(cls, *parts):
        while len(document.messages):
            document.remove_message(0)
        return make(cls, *parts)

    monkeypatch.setattr(tavrel.Message, "__new__", removing)
    return document.messages[0:3]


def blank_folder_name():
    return tavrel.Folder.__new__(tavrel.Folder).name


def blank_document_repr():
    return repr(tavrel.Document.__new__(tavrel.Document))


def blank_folder_through_the_base_new():
    # pybind11's own __new__, one class up: what the module's refusal cannot stop.
    base = tavrel.Node.__mro__[1]
    return base.__new__(tavrel.Folder).guid


def blank_node_compared():
    return document_with("folder").children[0] == tavrel.Node.__mro__[1].__new__(tavrel.Folder)


MISUSES = [
    (set_camera_as_its_sequence_removes_the_view, ReferenceError, "removed"),
    (set_camera_as_a_number_removes_the_view, ReferenceError, "removed"),
    (set_property_as_its_list_removes_the_node, ReferenceError, "removed"),
    (set_property_as_its_tuple_removes_the_node, ReferenceError, "removed"),
    (message_at_an_index_that_empties_the_list, IndexError, "message index out of range"),
    (child_at_an_index_that_empties_the_list, IndexError, "child index out of range"),
    (property_at_an_index_that_empties_the_list, IndexError, "property index out of range"),
    (slice_of_messages_whose_making_removes_them, RuntimeError, "in use by the call that runs this code"),
    (order_as_an_index_removes_the_node, ReferenceError, "removed"),
    (replacing_a_key_with_a_list_that_removes_the_node, ReferenceError, "removed"),
    (blank_folder_name, TypeError, "made by their parent"),
    (blank_document_repr, TypeError, "not made by the module"),
    (blank_folder_through_the_base_new, TypeError, "not made by the module"),
    (blank_node_compared, TypeError, "not made by the module"),
]


@can_remove
@pytest.mark.parametrize("misuse, error, text", MISUSES, ids=[m[0].__name__ for m in MISUSES])
def test_python_code_that_a_call_runs_cannot_break_it(misuse, error, text, monkeypatch):
    arguments = (monkeypatch,) if misuse is slice_of_messages_whose_making_removes_them else ()
    with pytest.raises(error, match=text):
        misuse(*arguments)


@can_remove
def test_a_slice_is_taken_of_the_list_its_bounds_leave():
    assert slice_whose_bound_empties_the_list() == []


def test_python_code_that_a_conversion_runs_may_use_the_node(tmp_path):
    document = document_with("view3d")

    class Path:
        def __fspath__(self):
            document.save(tmp_path / "a.json")  # before the call holds the document: a save of its own
            return str(tmp_path / "b.json")

    document.save(Path())
    assert sorted(os.listdir(tmp_path)) == ["a.json", "b.json"]
    view = document.children[0]
    names = []
    parts = removing_sequence(list, [POINT, POINT, POINT, 1.0, 2.0, 3.0, 4], lambda: names.append(view.name))
    view.set_camera(parts)
    view.set_property("x", removing_sequence(list, [1, 2], lambda: names.append(len(view.properties))), "c")
    assert names == ["view3d", len(view.properties) - 1]
    assert view.camera.integer == 4 and view.properties["x"].values == (1.0, 2.0)


def test_every_use_of_an_object_that_new_alone_made_raises_type_error():
    base = tavrel.Node.__mro__[1]
    blanks = [tavrel.Document.__new__(tavrel.Document)]
    blanks += [base.__new__(cls) for cls in (tavrel.Node, tavrel.Folder, tavrel.Resource, tavrel.Geometry2d,
                                              tavrel.Geometry3d, tavrel.View2d, tavrel.View3d)]
    for blank in blanks:
        for cls in type(blank).__mro__:
            for name, member in vars(cls).items():
                if isinstance(member, property):
                    uses = [member.fget] + [lambda b: member.fset(b, "x")] * bool(member.fset)
                    for use in uses + [member.fdel] * bool(member.fdel):
                        with pytest.raises(TypeError, match="not made by the module"):
                            use(blank)
        for use in (repr, hash, lambda b: b.add_folder("x"), lambda b: b.set_property("x", 1, "c")):
            with pytest.raises(TypeError, match="not made by the module"):
                use(blank)
    for use in (lambda d: d.__enter__(), lambda d: d.copy(), lambda d: d.save(os.devnull),
                lambda d: d.properties.__setitem__(("c", "x"), 1)):
        with pytest.raises(TypeError, match="not made by the module"):
            use(blanks[0])


@pytest.mark.parametrize("cls", [tavrel.Node, tavrel.Folder, tavrel.Resource, tavrel.Geometry2d,
                                 tavrel.Geometry3d, tavrel.View2d, tavrel.View3d, tavrel.Property,
                                 tavrel.ChildList, tavrel.PropertyList, tavrel.MessageList],
                         ids=lambda cls: cls.__name__)
def test_no_class_makes_an_object_without_the_module(cls):
    with pytest.raises(TypeError):
        cls()
    with pytest.raises(TypeError):
        cls.__new__(cls)
    with pytest.raises(TypeError):
        object.__new__(cls)
    assert isinstance(tavrel.Document(os.devnull, "D"), tavrel.Document)


def test_another_thread_cannot_print_the_tree_while_a_call_changes_it():
    document = document_with()
    for i in range(2000):
        document.add_folder(f"f{i}").set_property("n", i, "custom")
    outcomes = []
    printing = threading.Event()

    def print_tree():
        try:
            printing.set()
            document.to_json()
            outcomes.append("printed")
        except RuntimeError as error:
            outcomes.append(str(error))

    printer = threading.Thread(target=print_tree)

    def start_printer():
        printer.start()
        printing.wait(10)

    for attempt in range(3):
        values = removing_sequence(list, ["a"] * 100, start_printer)
        try:
            document.set_property(f"x{attempt}", values, "custom")
            outcomes.append("set")
        except RuntimeError as error:
            outcomes.append(str(error))
        printer.join(10)
        printer = threading.Thread(target=print_tree)
    assert len(outcomes) == 6
    assert all(o in ("set", "printed") or "by another thread" in o for o in outcomes), outcomes


FIFO_READ = textwrap.dedent("""
    import os, signal, sys, threading, time
    import tavrel
    path, writer = sys.argv[1], sys.argv[2]
    if writer == "silent":
        held = os.open(path, os.O_RDWR)  # a writer that never writes: the read waits in read(2)
    main = threading.main_thread().ident
    threading.Timer(0.3, lambda: signal.pthread_kill(main, signal.SIGINT)).start()
    try:
        tavrel.read(path)
    except KeyboardInterrupt:
        print("interrupted")
""")


@pytest.mark.parametrize("writer", ["silent", "absent"])
def test_ctrl_c_interrupts_a_read_that_waits_on_a_pipe(tmp_path, writer):
    fifo = tmp_path / "pipe"
    os.mkfifo(fifo)
    try:
        result = subprocess.run([sys.executable, "-c", FIFO_READ, str(fifo), writer], capture_output=True,
                                text=True, timeout=20)
    except subprocess.TimeoutExpired:
        pytest.fail("the read went on after SIGINT")
    assert (result.stdout, result.returncode) == ("interrupted\n", 0), result.stderr
