// SPDX-License-Identifier: MIT
#include "ModuleTypes.h"

#include "Bindings.h"

#include <cctype>
#include <string>
#include <utility>

namespace tavrel_python {

namespace {

// Makes the Python enums, named tuples and exception class that the bindings share, and builds
// errors and findings from them. defineModuleTypes fills this one object during the module's
// initialisation, and the functions that read it depend on that. The classes are held as released
// handles, whose references are not given back, so destroying this object at exit does not touch
// Python. Library failures become exceptions through raise, and reports become lists through
// findingsOf.
ModuleTypes types;

using Members = std::vector<std::pair<std::string, int>>;

// An IntEnum named `name` in the module, with `doc` as its docstring. The class and its members are kept
// for the life of the process (they are referenced from C++ without the module's help).
EnumType makeEnum(py::module_& module, const char* name, const Members& members, const char* doc) {
    py::list pairs;
    // Values index the member table, so none may be negative. Starting at 0 leaves one slot even
    // for an empty list of members.
    int largest = 0;
    for (const auto& [member, value] : members) {
        pairs.append(py::make_tuple(member, value));
        largest = std::max(largest, value);
    }
    // Module and qualname are passed because the call comes from C++: enum would otherwise guess
    // the module from the calling Python frame, and pickling looks the class up by these names.
    py::object type = py::module_::import("enum").attr("IntEnum")(name, pairs, py::arg("module") = "tavrel",
                                                                  py::arg("qualname") = name);
    type.attr("__doc__") = doc;
    module.attr(name) = type;
    EnumType result;
    result.type = type.release();
    // Values 0, 1 and 3 would give four slots, with slot 2 left as a null handle that `of` checks
    // for.
    result.members.resize(static_cast<std::size_t>(largest) + 1);
    for (const auto& [member, value] : members)
        result.members[static_cast<std::size_t>(value)] =
            py::object(result.type.attr(member.c_str())).release();
    return result;
}

// `defaults` fill fields from the right, and None makes each field required. The returned handle
// carries a reference of its own, beside the one the module holds.
py::handle makeNamedTuple(py::module_& module, const char* name, std::vector<const char*> fields,
                          const char* doc, py::object defaults = py::none()) {
    py::list names;
    for (const char* field : fields) names.append(field);
    py::object type =
        py::module_::import("collections")
            .attr("namedtuple")(name, names, py::arg("defaults") = defaults, py::arg("module") = "tavrel");
    type.attr("__doc__") = doc;
    module.attr(name) = type;
    return type.release();
}

// "unknown-node-kind" → "UNKNOWN_NODE_KIND": the report's stable names as Python names.
std::string memberName(const char* stableName) {
    // toupper is undefined for a negative char, hence the cast to unsigned char. Digits pass
    // unchanged.
    std::string name;
    for (const char* c = stableName; *c; ++c)
        name += *c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    return name;
}

} // namespace

// Answers the enum member, or the bare number when there is none: with four slots, 3 gives its
// member, while 4 and -1 come back as ints. IntEnum members compare equal to their numbers, so
// Python code can compare either result the same way.
py::object EnumType::of(int value) const {
    if (value >= 0 && static_cast<std::size_t>(value) < members.size() &&
        members[static_cast<std::size_t>(value)])
        return py::reinterpret_borrow<py::object>(members[static_cast<std::size_t>(value)]);
    return py::int_(value);
}

const ModuleTypes& moduleTypes() { return types; }

void defineModuleTypes(py::module_& module) {
    types.nodeKind =
        makeEnum(module, "NodeKind",
                 {{"DESIGN", tv::DesignTreeNode::Design},
                  {"FOLDER", tv::DesignTreeNode::Folder},
                  {"RESOURCE", tv::DesignTreeNode::Resource},
                  {"GEOMETRY2D", tv::DesignTreeNode::Geometry2d},
                  {"GEOMETRY3D", tv::DesignTreeNode::Geometry3d},
                  {"VIEW2D", tv::DesignTreeNode::View2d},
                  {"VIEW3D", tv::DesignTreeNode::View3d}},
                 "The kind of a node, fixed when it is made (the library's DesignTreeNodeType).");
    types.propertyKind = makeEnum(module, "PropertyKind",
                                  {{"STRING", tv::Property::String},
                                   {"NUMBER", tv::Property::Number},
                                   {"BOOLEAN", tv::Property::Boolean},
                                   {"NULL", tv::Property::Null}},
                                  "The kind of a property's values: str, float, bool or None.");
    types.messageType =
        makeEnum(module, "MessageType",
                 {{"INFO", tv::DesignTreeNode::Info},
                  {"WARNING", tv::DesignTreeNode::Warning},
                  {"ERROR", tv::DesignTreeNode::Error}},
                 "The kind of a node's message. Any number is kept; only these three are saved.");

    // A list that can grow, because addErrorCodes appends the codes only some library builds have.
    // That must happen before makeEnum, as an enum with members cannot be extended.
    std::vector<std::pair<const char*, int>> codes = {
        {"NONE", static_cast<int>(tv::DocumentError::None)},
        {"CANNOT_READ", static_cast<int>(tv::DocumentError::CannotRead)},
        {"NOT_JSON", static_cast<int>(tv::DocumentError::NotJSON)},
        {"NOT_AN_OBJECT", static_cast<int>(tv::DocumentError::NotAnObject)},
        {"TOO_DEEP", static_cast<int>(tv::DocumentError::TooDeep)},
        {"NO_FILE_PATH", static_cast<int>(tv::DocumentError::NoFilePath)},
        {"CANNOT_WRITE", static_cast<int>(tv::DocumentError::CannotWrite)},
        {"OUT_OF_MEMORY", static_cast<int>(tv::DocumentError::OutOfMemory)}};
    addErrorCodes(codes);
    types.errorCode = makeEnum(module, "ErrorCode", Members(codes.begin(), codes.end()),
                               "Why a read, a save or to_json failed (the library's DocumentError).");

    // The names come from the library, so a reason it adds later appears here without a change.
    Members reasons;
    // Counts up from 0 until the library answers "?", so the reasons must be numbered without
    // gaps: a gap would end the enum there.
    for (int value = 0;; ++value) {
        const char* name = tv::DocumentReport::reasonName(static_cast<tv::ReportReason>(value));
        if (std::string(name) == "?") break;
        reasons.emplace_back(memberName(name), value);
    }
    types.reason = makeEnum(module, "Reason", reasons,
                            "What a finding of a report is about. Each member's name is the library's stable "
                            "name of the reason (\"unknown-node-kind\" is UNKNOWN_NODE_KIND); stable_name "
                            "gives that name.");
    // Added after the class is made, as a property rather than a member. The getter can take an
    // int because a Reason member is one.
    types.reason.type.attr("stable_name") =
        py::module_::import("builtins")
            .attr("property")(py::cpp_function(
                [](int reason) {
                    return std::string(tv::DocumentReport::reasonName(static_cast<tv::ReportReason>(reason)));
                },
                py::doc("The library's stable name of the reason (\"unknown-node-kind\").")));

    types.message = makeNamedTuple(module, "Message", {"type", "text", "code", "argument1", "argument2"},
                                   "A message of a node: its MessageType and four texts (an empty text "
                                   "stands for an absent part).");
    // findingsOf fills these three fields by position, without the class's constructor, so their
    // number and order must change together with its loop.
    types.finding =
        makeNamedTuple(module, "Finding", {"path", "reason", "text"},
                       "A finding of a report: the JSON path of the part (\"children[2].properties"
                       ".custom.x\"), its Reason and a one-line text (\"dropped: …\").");
    // Seven defaults for seven fields, so Camera() works with no arguments.
    types.camera = makeNamedTuple(
        module, "Camera",
        {"first_point", "second_point", "unit_vector", "first_scalar", "second_scalar", "third_scalar",
         "integer"},
        "The thirteen numbers of a 3D view's camera: two points and a unit vector (each a tuple of three "
        "floats), three scalars and an integer. The library gives them no meaning; the unit vector is kept "
        "as "
        "given.",
        py::make_tuple(py::make_tuple(0.0, 0.0, 0.0), py::make_tuple(0.0, 0.0, 0.0),
                       py::make_tuple(0.0, 0.0, 1.0), 0.0, 0.0, 0.0, 0));

    py::object error = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
        "tavrel.DocumentError",
        "A document could not be read, saved or turned into text.\n\n"
        "code is the ErrorCode, message the library's one-line message (also str() "
        "of the exception); line, column (both from 1, the column in characters) "
        "and offset (in bytes, from 0) say where parsing stopped, for NOT_JSON and a "
        "text that is TOO_DEEP, and are None otherwise.",
        PyExc_Exception, nullptr));
    if (!error) throw py::error_already_set();
    module.attr("DocumentError") = error;
    types.documentError = error.release();
}

namespace {

// The message is the exception's sole argument, which makes it the str() too. Without `placed` the
// three numbers mean nothing and become None, so Python code cannot mistake a 0 for a position.
[[noreturn]] void raise(tv::DocumentError code, const UTF8String& message, bool placed, std::int64_t line,
                        std::int64_t column, std::int64_t offset) {
    py::object error = py::reinterpret_borrow<py::object>(types.documentError)(toPython(message));
    error.attr("code") = types.errorCode.of(static_cast<int>(code));
    error.attr("message") = toPython(message);
    error.attr("line") = placed ? py::object(py::int_(line)) : py::none();
    error.attr("column") = placed ? py::object(py::int_(column)) : py::none();
    error.attr("offset") = placed ? py::object(py::int_(offset)) : py::none();
    PyErr_SetObject(types.documentError.ptr(), error.ptr());
    throw py::error_already_set();
}

} // namespace

// For a document whose last call failed. The fallback text covers a failure that left no message,
// and getErrorPosition's answer decides whether a position is reported.
void raiseDocumentError(const tv::Tavrel& document) {
    UTF8String message;
    if (!document.getErrorMessage(message)) message = "unknown failure";
    std::int64_t line = 0, column = 0, offset = 0;
    const bool placed = document.getErrorPosition(line, column, offset);
    raise(document.getError(), message, placed, line, column, offset);
}

// For a failure with no document to ask; the zeros are ignored because `placed` is false.
void raiseDocumentError(tv::DocumentError code, const UTF8String& message) {
    raise(code, message, false, 0, 0, 0);
}

py::list findingsOf(const tv::DocumentReport& report) {
    const int count = report.numberOfFindings();
    // The slots start out null and are filled by index below, so the list must not reach Python
    // code before the loop ends.
    py::list findings(count);
    // Each Finding is made as tuple.__new__ makes a tuple subclass's object (namedtuple's __new__ would run
    // Python code for each), and is left to reference counting alone: it holds texts and a Reason and
    // can be part of no cycle. Tracked, every collection while the list grows would scan all made so far.
    auto* type = reinterpret_cast<PyTypeObject*>(types.finding.ptr());
    UTF8String path, text;
    for (int i = 0; i < count; ++i) {
        tv::ReportReason reason{};
        report.getFinding(i, path, reason, text);
        // All conversions come before the allocation: if one throws, no half-filled tuple exists,
        // and `parts` drops what was already made.
        py::object parts[] = {toPython(path), types.reason.of(static_cast<int>(reason)), toPython(text)};
        // Allocates room for three items and starts the tracking that is undone below. The items
        // are null until PyTuple_SET_ITEM takes over each released reference.
        PyObject* finding = type->tp_alloc(type, 3);
        if (!finding) throw py::error_already_set();
        PyObject_GC_UnTrack(finding);
        for (Py_ssize_t part = 0; part < 3; ++part)
            PyTuple_SET_ITEM(finding, part, parts[part].release().ptr());
        // Takes over the only reference to the finding, so it needs no release here.
        PyList_SET_ITEM(findings.ptr(), i, finding);
    }
    return findings;
}

} // namespace tavrel_python
