// SPDX-License-Identifier: MIT
// Documents: reading a file or a text, making one bound to a path, saving, the text, the report's findings
// and the context manager. Reading and saving run without the GIL.

#include "Bindings.h"
#include "HandleClass.h"
#include "InterruptibleRead.h"
#include "ModuleTypes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

namespace tavrel_python {

namespace core = veltrane::tessary::core;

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
    // Resolving the handle comes before `run` sets `busy`: inside the lambda, `node()` would find
    // the document busy and raise. The lambda therefore uses only the plain reference.
    tv::Tavrel& tavrel = h.node();
    run(*h.document, [&] { return tavrel.openForWrite() && tavrel.close(); });
}

// Writes `text` to `path` as the library saves: atomically, refusing a link of another user in a shared
// folder and a file that is not a regular one. Runs without the GIL: the failure is kept in `failure`.
bool writeFile(const UTF8String& path, const UTF8String& text, std::string& failure) {
    const core::string::WideString wide = core::string::StringAlgorithm::UTF8Decode(path.value());
    core::io::FileDataWriteStream stream(wide.value(), 64 * 1024);
    const auto cannotWrite = [&] {
        const int cause = errno;
        char buffer[256];
        const char* reason = stream.failureReason();
        failure = path.toStdString() +
                  ": cannot write: " + (reason ? reason : strerror_r(cause, buffer, sizeof buffer));
        return false;
    };
    errno = 0;
    if (!stream.openForWrite()) return cannotWrite();
    const char* from = text.value();
    std::size_t left = text.length();
    while (left > 0) {
        const auto piece = static_cast<unsigned>(std::min<std::size_t>(left, 1u << 30));
        if (stream.write(from, piece) != piece) return cannotWrite();
        from += piece;
        left -= piece;
    }
    return stream.closeForWrite() || cannotWrite();
}

// Saves to `path`, leaving the document bound to its own file.
void saveTo(const DocumentHandle& h, const PathText& path) {
    tv::Tavrel& tavrel = h.node();
    std::string failure;
    run(*h.document, [&] {
        UTF8String json;
        if (!tavrel.toJSON(json)) return false;
        writeFile(path.text, json, failure);
        return true;
    });
    if (!failure.empty()) raiseDocumentError(tv::DocumentError::CannotWrite, UTF8String(failure));
}

// The report belongs to the state, while the tree gets only its raw pointer through setReport. A
// null report is how the rest of the module knows that no findings were asked for.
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
        return readKeepingNoText(*state->tavrel);
    });
    return DocumentHandle(state, state->tavrel.get());
}

// A new document of the tree of `h` as it would be saved and read back, bound to the same file. The
// original's findings stay those of its own last read or save; the copy's are those of reading the copy.
DocumentHandle copyOf(const DocumentHandle& h) {
    tv::Tavrel& tavrel = h.node();
    UTF8String json;
    {
        struct Restore {
            tv::Tavrel& tavrel;
            tv::DocumentReport* report;
            ~Restore() { tavrel.setReport(report); }
        } restore{tavrel, h.document->report.get()};
        tavrel.setReport(nullptr);
        run(*h.document, [&] { return tavrel.toJSON(json); });
    }
    auto state = newState(h.document->report != nullptr);
    state->path = h.document->path;
    return readDocument(state, 0, [&] {
        if (state->path.empty()) return std::make_unique<tv::Tavrel>(json);
        auto copy = std::make_unique<tv::Tavrel>(UTF8String(), UTF8String(state->path));
        copy->setJSON(json);
        return copy;
    });
}

// `path` is captured by reference, which works because `run` finishes before this function
// returns. The state keeps its own copy of the path for the `path` property and the repr.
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
#if TAVREL_PYTHON_HAS_READ_LIMIT
    // The library limits what it reads from a file only: a text is refused here as a file would be.
    if (limit > 0 && length > static_cast<std::uint64_t>(limit))
        raiseDocumentError(tv::DocumentError::TooLarge,
                           UTF8String("JSON text: cannot read: longer than the read limit of " +
                                      std::to_string(limit) + " bytes"));
#endif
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
        .def(
            "save",
            [](const DocumentHandle& h, const std::optional<PathText>& path) {
                if (path) return saveTo(h, *path);
                save(h);
            },
            py::arg("path") = py::none(),
            "Saves the tree to the document's file, or to the file path (a str, bytes or os.PathLike) when "
            "one is given, as the library saves: atomically, as a rule, keeping an existing file's owner, "
            "permission bits and attributes, and refusing a file that is not a regular one and a link of "
            "another user in a shared folder. The document stays bound to its own file. Raises "
            "DocumentError when it could not: NO_FILE_PATH for a document read from a text saved without "
            "a path, CANNOT_WRITE (its message says why), TOO_DEEP, NODE_DROPPED. The document may be "
            "changed and saved again.")
        .def("copy", copyOf,
             "A new Document of the same tree, as it would be saved and read back, bound to the same file "
             "(or to none). With report=True, the copy's findings are those of reading it back: what did not "
             "survive the copy as it was. Raises DocumentError (TOO_DEEP, NODE_DROPPED) for a tree that "
             "cannot be saved.")
        .def("__copy__", copyOf, "The same as copy(): a Document shares nothing with its copy.")
        .def(
            "__deepcopy__", [](const DocumentHandle& h, const py::object&) { return copyOf(h); },
            py::arg("memo"), "The same as copy().")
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
        .def("__enter__", [](Self<DocumentHandle> self) { return self; })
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
