# SPDX-License-Identifier: MIT
"""The module's surface: the stubs agree with it and mypy with the stubs, everything has a docstring, the
example script works."""

import ast
import collections.abc
import inspect
import os
import pydoc
import re
import subprocess
import sys


import tavrel

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("TAVREL_SOURCE_DIR", os.path.join(HERE, "..", ".."))
EXAMPLE = os.path.join(SOURCE, "examples", "print_tree.py")
STUBS = os.path.join(os.path.dirname(tavrel.__file__), "__init__.pyi")

# Bound only when the library has them (a newer release): the stubs describe them all the same.
NEWER = {"library_version", "library_version_info", "TOO_LARGE", "remove_child", "remove_property",
         "remove_message", "__delitem__"}


def mypy(tmp_path, *files):
    return subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-error-summary",
                           f"--cache-dir={tmp_path / 'mypy'}", *files], capture_output=True, text=True)


def test_mypy_accepts_the_example_and_typed_uses(tmp_path):
    result = mypy(tmp_path, EXAMPLE, os.path.join(HERE, "typed_usage.py"))
    assert result.returncode == 0, result.stdout + result.stderr


def test_mypy_refuses_wrong_uses(tmp_path):
    misuse = os.path.join(HERE, "typed_misuse.py")
    result = mypy(tmp_path, misuse)
    with open(misuse) as text:
        expected = {n for n, line in enumerate(text, 1) if "# E:" in line}
    flagged = {int(m) for m in re.findall(r"typed_misuse\.py:(\d+): error", result.stdout)}
    assert flagged == expected, result.stdout


def stub_names():
    """Public top-level names of the stubs, and the members of each stub class."""
    tree = ast.parse(open(STUBS).read())
    names, members = set(), {}

    def name_of(node):
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            return node.name
        if isinstance(node, ast.AnnAssign) and isinstance(node.target, ast.Name):
            return node.target.id
        if isinstance(node, ast.Assign) and isinstance(node.targets[0], ast.Name):
            return node.targets[0].id
        return None

    for node in tree.body:
        name = name_of(node)
        if name and not name.startswith("_"):
            names.add(name)
        if isinstance(node, ast.ClassDef):
            members[node.name] = {name_of(n) for n in node.body} - {None}
    return names, members


def runtime_members(cls):
    """The class's own members, as the stub class declares its own."""
    kept = ("__delitem__", "__enter__", "__exit__")
    own = {n for n in vars(cls) if not n.startswith("_") or n in kept}
    return own - set(vars(collections.abc.Sequence))  # index and count, taken from Sequence


def test_the_stubs_describe_the_module():
    names, members = stub_names()
    public = set(tavrel.__all__)
    assert public - names == set()
    assert names - public <= NEWER
    for cls_name, stub_members in members.items():
        if cls_name.startswith("_"):
            continue  # the stubs' own helpers (the descriptor of attributes)
        cls = getattr(tavrel, cls_name)
        if issubclass(cls, tuple) or issubclass(cls, Exception):
            continue  # named tuples and the exception: fields and attributes, checked by the tests of reading
        runtime = runtime_members(cls)
        if issubclass(cls, int):  # an IntEnum: its members and stable_name
            runtime = set(cls.__members__) | ({"stable_name"} if cls is tavrel.Reason else set())
        declared = {m for m in stub_members if not m.startswith("_") or m in ("__delitem__", "__enter__",
                                                                             "__exit__")}
        assert runtime - declared == set(), cls_name
        assert declared - runtime <= NEWER, cls_name


def test_everything_has_a_docstring():
    def described(obj):
        text = inspect.getdoc(obj) or ""
        # pybind11 puts the signature first: the description follows it.
        lines = [line for line in text.splitlines() if line and not re.match(r"^\w+\(.*\) -> ", line)]
        return bool(lines)

    undocumented = []
    for name in tavrel.__all__:
        obj = getattr(tavrel, name)
        if not (inspect.isclass(obj) or inspect.isroutine(obj)):
            continue
        if not described(obj):
            undocumented.append(name)
        if inspect.isclass(obj) and obj.__module__ == "tavrel" and not issubclass(obj, (int, tuple, Exception)):
            for member, value in vars(obj).items():
                if not member.startswith("_") and not described(value):
                    undocumented.append(f"{name}.{member}")
    assert undocumented == []
    text = pydoc.render_doc(tavrel, renderer=pydoc.plaintext)
    for part in ("Read, check, build and save", "class Document", "read(path", "set_property(", "Reason"):
        assert part in text


def run_example(path):
    return subprocess.run([sys.executable, EXAMPLE, path], capture_output=True, text=True)


def test_the_example_prints_the_tree_and_the_findings(fixtures):
    result = run_example(os.path.join(fixtures, "worked-example-pretty-printed.json"))
    assert (result.returncode, result.stderr) == (0, "")
    assert result.stdout.splitlines() == [
        'design "House" 0b9d4c2e-7f31-4a6e-9c58-2d1e6f0a7b43',
        "    [custom] revision = 3",
        "    [custom] comment = null",
        "    warning W12: Texture not found (brick.png)",
        '  geometry3d "Model" 5e2a9f10-3b6c-4d8e-a147-c09b8e2d6f35',
        "      [hidden] selectable = false",
        '      [custom] layers = ["Walls", "Roof"]',
        '    resource "" a3c7e5d1-09f2-4b6a-8e3d-71f4b2c9d068']
    dropped = run_example(os.path.join(fixtures, "tool-output", "every-dropped-part.json"))
    assert dropped.returncode == 1
    assert 'children[5]: dropped: not a node object: "not an object" [unknown-node-kind]' in dropped.stdout
    missing = run_example(os.path.join(fixtures, "absent.json"))
    assert missing.returncode == 2 and "(CANNOT_READ)" in missing.stderr
