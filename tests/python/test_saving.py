# SPDX-License-Identifier: MIT
"""Saving elsewhere and copying: Document.save(path) saves as the library saves its own file, copies share
nothing with their original, paths are bytes (str with os.fsdecode's escapes, bytes, os.PathLike), a text's
read limit holds, and a report's findings are cheap to list."""

import copy
import gc
import json
import os
import pathlib
import tempfile

import pytest

import tavrel

NOT_UTF8 = b"caf\xe9-\xff.json"


def small_document(path="unused.json", report=False):
    document = tavrel.Document(path, "House", report=report)
    document.add_folder("Models").status = "ok"
    document.append_property("layers", ["Walls", "Roof"], "custom")
    return document


@pytest.mark.parametrize("kind", ["str", "bytes", "PathLike", "escaped str", "escaped bytes", "escaped PathLike"])
def test_save_path_read_and_document_take_every_form_of_a_name(tmp_path, kind):
    name = os.fsencode(tmp_path) + b"/" + (NOT_UTF8 if kind.startswith("escaped") else b"plain.json")
    path = {"str": os.fsdecode, "bytes": bytes, "PathLike": lambda n: pathlib.Path(os.fsdecode(n))}[kind.split()[-1]](name)
    document = small_document()
    document.save(path)
    assert os.listdir(tmp_path) == [os.path.basename(os.fsdecode(name))]
    assert document.path == "unused.json"  # still bound to its own file
    read = tavrel.read(path)
    assert (read.name, read.children[0].status, os.fsencode(read.path)) == ("House", "ok", name)
    read.children[0].status = "changed"
    read.save()
    assert tavrel.read(name).children[0].status == "changed"
    made = tavrel.Document(path, "Other")
    made.save()
    assert tavrel.read(path).name == "Other"


def test_save_path_writes_what_to_json_gives_and_replaces_atomically(tmp_path):
    target = tmp_path / "out.json"
    target.write_text("old")
    os.chmod(target, 0o640)
    before = os.stat(target)
    document = small_document(report=True)
    document.append_property("bad", float("nan"), "custom")
    document.save(target)
    after = os.stat(target)
    assert target.read_text() == document.to_json()
    assert after.st_ino != before.st_ino and after.st_mode == before.st_mode  # a new file, the old bits
    assert [f.reason for f in document.findings] == [tavrel.Reason.NOT_FINITE]  # the save's findings
    assert sorted(os.listdir(tmp_path)) == ["out.json"]  # no temporary file left


@pytest.mark.parametrize("target, words", [("missing/out.json", "No such file or directory"),
                                           ("fifo", "not a regular file"), ("", "")])
def test_save_path_failures_raise_cannot_write_with_the_reason(tmp_path, target, words):
    os.mkfifo(tmp_path / "fifo")
    document = small_document()
    path = str(tmp_path / target) if target else target
    with pytest.raises(tavrel.DocumentError) as error:
        document.save(path)
    assert error.value.code == tavrel.ErrorCode.CANNOT_WRITE
    assert str(error.value).startswith(f"{path}: cannot write: ") and words in str(error.value)
    assert (error.value.line, error.value.column, error.value.offset) == (None, None, None)
    assert sorted(os.listdir(tmp_path)) == ["fifo"]


@pytest.mark.parametrize("path", ["a\0b.json", b"a\0b.json"])
def test_a_zero_byte_in_a_path_is_refused_not_cut(tmp_path, path):
    os.chdir(tmp_path)
    for call in (lambda: small_document().save(path), lambda: tavrel.read(path), lambda: tavrel.Document(path)):
        with pytest.raises(ValueError, match="zero byte"):
            call()
    assert os.listdir(tmp_path) == []


def test_save_path_refuses_a_link_of_another_user_in_a_shared_folder(tmp_path):
    if os.geteuid() != 0:
        pytest.skip("needs root, to give the link another owner and to drop to nobody")
    shared = tempfile.mkdtemp(dir="/tmp")
    try:
        os.chmod(shared, 0o1777)
        target = os.path.join(shared, "target.json")
        with open(target, "w") as file:
            file.write("kept")
        os.chmod(target, 0o666)
        link = os.path.join(shared, "link.json")
        os.symlink(target, link)
        os.lchown(link, 1234, 1234)  # neither the saver's nor the folder's owner's
        child = os.fork()
        if child == 0:
            code = 1
            try:
                os.setgid(65534)
                os.setuid(65534)
                try:
                    small_document().save(link)
                except tavrel.DocumentError as error:
                    code = 0 if error.code == tavrel.ErrorCode.CANNOT_WRITE and "link" in str(error) else 2
            finally:
                os._exit(code)
        _, status = os.waitpid(child, 0)
        assert os.waitstatus_to_exitcode(status) == 0
        with open(target) as file:
            assert file.read() == "kept"
    finally:
        for name in os.listdir(shared):
            os.unlink(os.path.join(shared, name))
        os.rmdir(shared)


@pytest.mark.parametrize("make", [lambda d: d.copy(), copy.copy, copy.deepcopy])
def test_a_copy_is_the_same_tree_and_shares_nothing(tmp_path, make):
    original = small_document(str(tmp_path / "house.json"), report=True)
    original.to_json()
    original.add_message(tavrel.MessageType.WARNING, "Texture not found", "W12")
    findings = original.findings
    duplicate = make(original)
    assert type(duplicate) is tavrel.Document and duplicate != original
    assert duplicate.to_json() == original.to_json() and duplicate.path == original.path
    assert duplicate.findings == [] and original.findings == findings
    duplicate.children[0].status = "changed"
    del duplicate.properties["custom", "layers"]
    assert original.children[0].status == "ok" and ("custom", "layers") in original.properties
    duplicate.save()
    assert tavrel.read(tmp_path / "house.json").children[0].status == "changed"
    from_text = tavrel.read_text(original.to_json()).copy()
    assert from_text.path is None and from_text.findings is None


def test_a_copy_of_a_tree_that_cannot_be_saved_raises():
    document = tavrel.read_text('{"name": "D"}')
    node = document
    for _ in range(2000):
        node = node.add_folder("f")
    with pytest.raises(tavrel.DocumentError) as error:
        document.copy()
    assert error.value.code == tavrel.ErrorCode.TOO_DEEP


@pytest.mark.skipif(not hasattr(tavrel.ErrorCode, "TOO_LARGE"), reason="the library has no read limit")
@pytest.mark.parametrize("text", ['{"name": "x"}', b'{"name": "x"}', '{"name": "\u00e9"}'])
def test_a_text_over_its_limit_is_refused_as_a_file_would_be(tmp_path, text):
    size = len(text if isinstance(text, bytes) else text.encode())
    file = tmp_path / "doc.json"
    file.write_bytes(text if isinstance(text, bytes) else text.encode())
    for read in (lambda limit: tavrel.read(file, limit=limit), lambda limit: tavrel.read_text(text, limit=limit)):
        with pytest.raises(tavrel.DocumentError) as error:
            read(size - 1)
        assert error.value.code == tavrel.ErrorCode.TOO_LARGE
        assert str(error.value).endswith(f"longer than the read limit of {size - 1} bytes")
        assert read(size).name in ("x", "\u00e9")


def test_findings_are_listed_without_the_cyclic_collector_scanning_them():
    count = 5000
    text = '{"name": "D", "properties": {"custom": {' + ",".join(f'"p{i}": {{}}' for i in range(count)) + "}}}"
    findings = tavrel.read_text(text, report=True).findings
    assert len(findings) == count and not any(gc.is_tracked(f) for f in findings)
    first = findings[0]
    assert (first, type(first)) == (("properties.custom.p0", tavrel.Reason.OBJECT_VALUE,
                                      "dropped: an object value: {}"), tavrel.Finding)
    assert first.reason is tavrel.Reason.OBJECT_VALUE and first._replace(text="x").text == "x"
    assert json.loads(json.dumps(findings[-1]))[0] == f"properties.custom.p{count - 1}"
