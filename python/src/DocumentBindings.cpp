// SPDX-License-Identifier: MIT
// Documents: reading a file or a text, making one bound to a path, saving, the text, the report's findings
// and the context manager. Reading and saving run without the GIL.

#include "Bindings.h"
#include "HandleClass.h"
#include "InterruptibleRead.h"
#include "ModuleTypes.h"

#include <new>

namespace tavrel_python {

namespace {

// Runs `work` (a read, save or print of the whole tree) without the GIL, within a call that holds the
// document: any use of its objects from another thread meanwhile raises instead of racing with `work`. A
// signal's Python handler may end a read that waits (InterruptibleRead).
template <typename Work> bool withoutGIL(DocumentState& state, Work work) {
    assert(state.inUse);
    state.unlocked = true;
    struct Done {
        DocumentState& state;
        ~Done() { state.unlocked = false; } // after the GIL is back
    } done{state};
    const InterruptibleRead interruptible;
    py::gil_scoped_release release;
    return work();
}

// Runs a read, save or print and raises DocumentError when it fails, also for memory that ran out. An
// exception of a signal's handler (KeyboardInterrupt) that ended it is raised instead.
template <typename Work> void run(DocumentState& state, Work work) {
    bool succeeded = false;
    try {
        succeeded = withoutGIL(state, work);
    } catch (const std::bad_alloc&) {
        if (!state.tavrel) throw;
    }
    if (succeeded) return;
    if (PyErr_Occurred() || PyErr_CheckSignals() < 0) throw py::error_already_set();
    raiseDocumentError(*state.tavrel);
}

// Saves to the document's file: the library saves a document open for writing when it is closed.
void save(const DocumentHandle& h) {
    tv::Tavrel& tavrel = h.node();
    run(*h.document, [&] { return tavrel.openForWrite() && tavrel.close(); });
}

std::shared_ptr<DocumentState> newState(bool report) {
    auto state = std::make_shared<DocumentState>();
    if (report) state->report = std::make_unique<tv::DocumentReport>();
    return state;
}

// Reads the document that `make` constructs (without the GIL, so it may copy a long text).
template <typename Make>
DocumentHandle readDocument(std::shared_ptr<DocumentState> state, std::int64_t limit, Make make) {
    if (limit < 0) throw py::value_error("a read limit is a number of bytes, 0 for none");
    const CallGuard guard(*state);
    run(*state, [&] {
        state->tavrel = make();
        state->tavrel->setReport(state->report.get());
        if (limit > 0 && !setReadLimit(*state->tavrel, limit)) return false;
        return state->tavrel->openForRead();
    });
    return DocumentHandle(state, state->tavrel.get());
}

DocumentHandle readFile(const PathText& path, bool report, std::int64_t limit) {
    auto state = newState(report);
    state->path = path.text.toStdString();
    return readDocument(state, limit, [&] { return std::make_unique<tv::Tavrel>(UTF8String(), path.text); });
}

DocumentHandle readText(const py::object& text, bool report, std::int64_t limit) {
    // The bytes are read without the GIL: `keep` holds the object they belong to.
    py::object keep = text;
    if (PyUnicode_Check(text.ptr())) {
        keep = py::reinterpret_steal<py::object>(
            PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogateescape"));
        if (!keep) throw py::error_already_set();
    } else if (!PyBytes_Check(text.ptr())) {
        throw py::type_error("a document's text is a str or bytes");
    }
    const char* bytes = PyBytes_AS_STRING(keep.ptr());
    const auto length = static_cast<std::size_t>(PyBytes_GET_SIZE(keep.ptr()));
    return readDocument(newState(report), limit,
                        [&] { return std::make_unique<tv::Tavrel>(UTF8String(bytes, length)); });
}

const char* const readDoc =
    "Reads the design document in the file path and returns its Document. Raises DocumentError when the file "
    "cannot be read or does not hold a JSON object. With report=True, the Document's findings list what the "
    "reader did not keep as it was.";
const char* const readTextDoc = "Reads the design document held in text (a str, or bytes of UTF-8) and "
                                "returns its Document, which has no "
                                "file to save to. Raises DocumentError as read does.";

} // namespace

void bindDocuments(py::module_& module) {
    auto document = HandleClass<DocumentHandle, NodeHandle>::of(module, "Document");
    // Node refuses __new__: a Document takes pybind11's back, for its class to make one that __init__ then
    // fills. One made by __new__ alone refuses every use.
    document.attr("__new__") =
        py::handle(reinterpret_cast<PyObject*>(py::detail::get_internals().instance_base)).attr("__new__");
    document
        .def(py::init([](const PathText& path, const UTF8String& name, bool report) {
                 auto state = newState(report);
                 state->path = path.text.toStdString();
                 state->tavrel = std::make_unique<tv::Tavrel>(name, path.text);
                 state->tavrel->setReport(state->report.get());
                 return DocumentHandle(state, state->tavrel.get());
             }),
             py::arg("path"), py::arg("name") = "", py::kw_only(), py::arg("report") = false,
             "An empty document named name, to be saved to path (nothing is written until save).")
        .def_property_readonly(
            "path",
            [](const DocumentHandle& h) -> py::object {
                h.get();
                if (h.document->path.empty()) return py::none();
                return toPython(UTF8String(h.document->path));
            },
            "The file the document is bound to, or None for one read from a text.")
        .def_property(
            "urn",
            [](const DocumentHandle& h) -> py::object {
                UTF8String urn;
                return h.node().getURN(urn) ? py::object(toPython(urn)) : py::none();
            },
            [](const DocumentHandle& h, const UTF8String& urn) { h.node().setURN(urn); },
            "The root's \"urn\" attribute (\"$file$\" for a new document), or None when it is not a text.",
            [](const DocumentHandle& h) { removeAttribute(h, "urn"); })
        .def_property_readonly(
            "findings",
            [](const DocumentHandle& h) -> py::object {
                h.get();
                if (!h.document->report) return py::none();
                return findingsOf(*h.document->report);
            },
            "With report=True, the findings (a list of Finding) of the last read, save or to_json: what the "
            "reader did not keep as it was, or what will not read back as it is. None without a report.")
        .def("save", save,
             "Saves the tree to the document's file (atomically, as a rule). Raises DocumentError when it "
             "could not: NO_FILE_PATH for a document read from a text, CANNOT_WRITE, TOO_DEEP. The document "
             "may "
             "be changed and saved again.")
        .def(
            "to_json",
            [](const DocumentHandle& h) {
                tv::Tavrel& tavrel = h.node();
                UTF8String json;
                run(*h.document, [&] { return tavrel.toJSON(json); });
                return json;
            },
            "The text the document would be saved as now. Raises DocumentError (TOO_DEEP) for a tree nested "
            "too deeply to be read back.")
        .def("__enter__",
             [](Self<DocumentHandle> self) { return py::reinterpret_borrow<py::object>(self.object); })
        .def(
            "__exit__",
            [](const DocumentHandle& h, const py::object& type, const py::object&, const py::object&) {
                if (type.is_none()) save(h);
                return false;
            },
            py::arg("type"), py::arg("value"), py::arg("traceback"))
        .def("__repr__", [](const DocumentHandle& h) {
            UTF8String name, guid;
            h.get().getName(name);
            h.get().getGUID(guid);
            std::string text = "<tavrel.Document name=" + py::repr(toPython(name)).cast<std::string>() +
                               " guid=" + py::repr(toPython(guid)).cast<std::string>();
            if (!h.document->path.empty())
                text += " path=" + py::repr(toPython(UTF8String(h.document->path))).cast<std::string>();
            return text + ">";
        });

#if TAVREL_PYTHON_HAS_READ_LIMIT
    // pybind11 keeps the docstring's pointer.
    const char* const limitDoc = " A limit (in bytes, 0 for none) refuses a longer text with TOO_LARGE.";
    static const std::string readWithLimit = std::string(readDoc) + limitDoc;
    static const std::string readTextWithLimit = std::string(readTextDoc) + limitDoc;
    module.def("read", readFile, py::arg("path"), py::kw_only(), py::arg("report") = false,
               py::arg("limit") = 0, readWithLimit.c_str());
    module.def("read_text", readText, py::arg("text"), py::kw_only(), py::arg("report") = false,
               py::arg("limit") = 0, readTextWithLimit.c_str());
#else
    module.def(
        "read", [](const PathText& path, bool report) { return readFile(path, report, 0); }, py::arg("path"),
        py::kw_only(), py::arg("report") = false, readDoc);
    module.def(
        "read_text", [](const py::object& text, bool report) { return readText(text, report, 0); },
        py::arg("text"), py::kw_only(), py::arg("report") = false, readTextDoc);
#endif
}

} // namespace tavrel_python
