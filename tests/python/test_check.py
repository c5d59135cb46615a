# SPDX-License-Identifier: MIT
"""tavrel.check and tavrel.check_many against tavrel-inspect --check on a folder of good and broken
documents; the command's JSON results against docs/check-results.schema.json; its JUnit XML parsed; the
same check on a Dask cluster of worker processes."""

import importlib.util
import json
import os
import pickle
import subprocess
import xml.etree.ElementTree as ElementTree

import jsonschema
import pytest

import tavrel

SOURCE = os.environ.get("TAVREL_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
INSPECT = os.environ.get("TAVREL_INSPECT")
needs_tool = pytest.mark.skipif(not INSPECT, reason="tavrel-inspect is not built")

CLEAN = '{"type":"design","name":"Clean","children":[{"type":"folder","name":"F"}]}'
LOSSY = ('{"type":"design","name":"Lossy","meta":{"x":1},"status":"a","status":"b",'
         '"children":[{"type":"folder","name":"F","properties":{"custom":{"x":[1,"a"]}}},{"type":"chair"}]}')
BROKEN = '{"type":"design",\n"name": "B" "x"}'


@pytest.fixture
def folder(tmp_path):
    """docs/ with clean documents, documents with findings (one only with --strict), one that is not JSON,
    one that is not an object, and files *.json does not take."""
    docs = tmp_path / "docs"
    (docs / "nested").mkdir(parents=True)
    (docs / "a-clean.json").write_text(CLEAN)
    (docs / "b-lossy.json").write_text(LOSSY)
    (docs / "c-broken.json").write_text(BROKEN)
    (docs / "nested" / "d-clean.json").write_text(CLEAN)
    (docs / "nested" / "e-array.json").write_text("[1]")
    (docs / "nested" / "f-bytes.json").write_bytes(b'{"type":"design","name":"\xff"}')
    (docs / "notes.txt").write_text("not a document")
    return tmp_path


def command(folder, *arguments):
    run = subprocess.run([INSPECT, "--check", *arguments], cwd=folder, capture_output=True)
    return run.returncode, run.stdout.decode()


def plain(value):
    """True when `value` is made of strings, numbers, None and tuples only."""
    if isinstance(value, tuple):
        return all(plain(item) for item in value)
    return value is None or isinstance(value, (str, int))


def as_command_gives(result):
    """A result in the form of a document of the command's JSON results."""
    document = {"path": result.path, "status": result.status,
                "findings": [finding._asdict() for finding in result.findings]}
    if result.error:
        error = {"code": result.error.code, "message": result.error.message}
        if result.error.line:
            error.update(line=result.error.line, column=result.error.column)
        document["error"] = error
    return document


def test_results_are_plain_picklable_named_tuples(folder):
    lossy = tavrel.check(str(folder / "docs" / "b-lossy.json"))
    assert lossy.status == "findings"
    assert [(f.reason, f.path) for f in lossy.findings] == [
        ("object-value", "meta"), ("value-replaced", "status#1"),
        ("element-replaced", "children[0].properties.custom.x[1]"), ("unknown-node-kind", "children[1]")]
    broken = tavrel.check(folder / "docs" / "c-broken.json")
    assert broken.error == tavrel.CheckError("not-json", broken.error.message, 2, 13)
    assert broken.error.message.startswith("not JSON: ")
    # A text is checked as the same bytes in a file: bytes, or a str that starts with "{".
    assert tavrel.check(BROKEN.encode()) == broken._replace(path="")
    assert tavrel.check(" " + LOSSY).findings == lossy.findings
    assert tavrel.check(str(folder / "missing.json")).error.code == "cannot-read"
    assert tavrel.check(str(folder / "docs" / "a-clean.json"), max_size=10).error.code == "too-large"
    assert tavrel.check(folder / "docs" / "nested" / "f-bytes.json").status == "clean"
    strict = tavrel.check(folder / "docs" / "nested" / "f-bytes.json", strict=True)
    assert [(f.reason, f.path) for f in strict.findings] == [("invalid-utf8", "name")]
    for result in (lossy, broken, strict):
        assert plain(result)
        assert pickle.loads(pickle.dumps(result)) == result


@pytest.mark.parametrize("marks", [1, 2, 3])
def test_a_text_after_byte_order_marks_checks_as_the_same_file(tmp_path, marks):
    """The library skips every leading mark, in a file and in a text alike: the excerpt of an error on the
    first line shows none."""
    text = b"\xef\xbb\xbf" * marks + b'{"type":"design" "x"}'
    (tmp_path / "marked.json").write_bytes(text)
    from_file = tavrel.check(tmp_path / "marked.json")
    assert from_file.error.code == "not-json"
    assert "\ufeff" not in from_file.error.message
    assert tavrel.check(text) == from_file._replace(path="")
    assert tavrel.check(text.decode("utf-8")) == from_file._replace(path="")
    assert tavrel.check(b"\xef\xbb\xbf" * marks + LOSSY.encode()).findings == tavrel.check(LOSSY).findings


@needs_tool
@pytest.mark.parametrize("strict", [False, True])
def test_check_gives_what_the_command_gives(folder, strict):
    # tavrel.documents walks as the command does: links to folders not followed, links to files taken.
    os.symlink("..", folder / "docs" / "nested" / "up")
    os.symlink("b-lossy.json", folder / "docs" / "B-link.json")
    os.symlink("missing.json", folder / "docs" / "dangling.json")
    status, out = command(folder, *(["--strict"] if strict else []), "--format", "json", "docs")
    assert status == 2
    given = json.loads(out)
    cwd = os.getcwd()
    os.chdir(folder)
    try:
        paths = list(tavrel.documents(["docs"]))
        results = [tavrel.check(path, strict) for path in paths]
        many = tavrel.check_many(["docs"], jobs=2, strict=strict)
    finally:
        os.chdir(cwd)
    assert [document["path"] for document in given["documents"]] == paths
    assert [as_command_gives(result) for result in results] == given["documents"]
    assert many == results
    assert tavrel.summarize(many) == given["summary"]


@needs_tool
def test_the_command_json_follows_its_schema(folder):
    with open(os.path.join(SOURCE, "docs", "check-results.schema.json")) as text:
        schema = json.load(text)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    for arguments in (["docs"], ["--strict", "docs"], ["docs/a-clean.json"], ["docs/notes.txt"]):
        results = json.loads(command(folder, "--format", "json", *arguments)[1])
        errors = [error.message for error in validator.iter_errors(results)]
        assert errors == [], arguments
    # The schema names every reason the library has, and refuses what the tool never writes.
    assert set(schema["$defs"]["reason"]["enum"]) == {reason.stable_name for reason in tavrel.Reason}
    results = json.loads(command(folder, "--format", "json", "docs")[1])
    wrong = [dict(results, documents=[dict(results["documents"][0], findings=results["documents"][1]["findings"])]),
             dict(results, documents=[dict(results["documents"][2], error=None)]),
             dict(results, summary=dict(results["summary"], byReason={"no-such-reason": 1}))]
    for document in wrong:
        assert not validator.is_valid(document)
    # So does the example of docs/FORMAT.md.
    with open(os.path.join(SOURCE, "docs", "FORMAT.md")) as text:
        section = text.read().split("## Results of a check", 1)[1]
    example = json.loads(section.split("```json\n", 1)[1].split("```", 1)[0])
    assert [error.message for error in validator.iter_errors(example)] == []


@needs_tool
def test_junit_is_a_case_per_document_and_a_failure_per_finding(folder):
    status, out = command(folder, "--format", "junit", "docs")
    assert status == 2
    suites = ElementTree.fromstring(out.encode())
    cases = suites.findall("./testsuite/testcase")
    assert [case.get("name") for case in cases] == [
        "docs/a-clean.json", "docs/b-lossy.json", "docs/c-broken.json", "docs/nested/d-clean.json",
        "docs/nested/e-array.json", "docs/nested/f-bytes.json"]
    assert [len(case.findall("failure")) for case in cases] == [0, 4, 0, 0, 0, 0]
    assert [case.find("error").get("type") for case in cases if case.find("error") is not None] == [
        "not-json", "not-an-object"]
    assert suites.find("testsuite").get("tests") == "6"
    assert suites.find("testsuite").get("failures") == "1"
    assert suites.find("testsuite").get("errors") == "2"
    failure = cases[1].find("failure")
    assert failure.get("type") == "object-value"
    assert failure.get("message") == 'meta: dropped: an object value: {"x":1}'


@needs_tool
@pytest.mark.filterwarnings("ignore:make_current is deprecated:DeprecationWarning")  # Debian's tornado
def test_the_example_on_a_dask_cluster_gives_the_commands_summary(folder):
    distributed = pytest.importorskip("distributed")
    loader = importlib.util.spec_from_file_location("check_on_dask",
                                                    os.path.join(SOURCE, "examples", "check_on_dask.py"))
    example = importlib.util.module_from_spec(loader)
    loader.loader.exec_module(example)
    docs = str(folder / "docs")
    _, out = command(folder, "--strict", "--format", "json", docs)
    given = json.loads(out)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                                  dashboard_address=None) as cluster:
        results = example.check_on_cluster(cluster.scheduler_address, [docs], strict=True)
    assert tavrel.summarize(results) == given["summary"]
    assert [as_command_gives(result) for result in results] == given["documents"]
