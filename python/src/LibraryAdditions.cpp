// SPDX-License-Identifier: MIT
// ---- Calls that release 1.2.0 of the library adds: removal, its version at run time, a read limit, a read
// that keeps no text. ----
//
// The module builds against a library with or without them. CMake compiles a probe for each
// (TAVREL_PYTHON_HAS_REMOVAL, TAVREL_PYTHON_HAS_READ_LIMIT, TAVREL_PYTHON_HAS_TEXT_KEPT in
// python/CMakeLists.txt) and the version is
// there when its header is; what the library lacks is simply not bound, and the tests that need it skip.

#include "Bindings.h"
#include "HandleClass.h"
#include "NodeLists.h"

#if __has_include(<tavrel/LibraryVersion.h>)
#include <tavrel/LibraryVersion.h>
#define TAVREL_PYTHON_HAS_LIBRARY_VERSION 1
#else
#define TAVREL_PYTHON_HAS_LIBRARY_VERSION 0
#endif

namespace tavrel_python {

#if TAVREL_PYTHON_HAS_REMOVAL
namespace {

// Every handle of the removed part is told first, while the part still exists.
void removeChild(const NodeHandle& h, Py_ssize_t index) {
    tv::DesignTreeNode& node = h.get();
    const int at = listIndex(index, node.numberOfChildren(), "child");
    h.document->forgetSubtree(*node.getChild(at));
    node.removeChild(at);
}

void removeProperty(const NodeHandle& h, Py_ssize_t index) {
    tv::DesignTreeNode& node = h.get();
    const int at = listIndex(index, node.numberOfProperties(), "property");
    h.document->forgetProperty(*node.getProperty(at));
    node.removeProperty(at);
}

void removeMessage(const NodeHandle& h, Py_ssize_t index) {
    tv::DesignTreeNode& node = h.get();
    node.removeMessage(listIndex(index, node.numberOfMessages(), "message"));
}

// Ranges within the list (the slice's bounds, adjusted): one call of the library's for a run.
void removeChildren(const NodeHandle& h, Py_ssize_t first, Py_ssize_t count) {
    tv::DesignTreeNode& node = h.get();
    for (Py_ssize_t i = first; i < first + count; ++i)
        h.document->forgetSubtree(*node.getChild(static_cast<int>(i)));
    node.removeChildren(static_cast<int>(first), static_cast<int>(count));
}

void removeProperties(const NodeHandle& h, Py_ssize_t first, Py_ssize_t count) {
    tv::DesignTreeNode& node = h.get();
    // From the last: a removal at the end of the list keeps the lookups' indexes in constant time.
    for (Py_ssize_t i = first + count; i-- > first;) {
        h.document->forgetProperty(*node.getProperty(static_cast<int>(i)));
        node.removeProperty(static_cast<int>(i));
    }
}

void removeMessages(const NodeHandle& h, Py_ssize_t first, Py_ssize_t count) {
    h.get().removeMessages(static_cast<int>(first), static_cast<int>(count));
}

} // namespace

void removeAttribute(const NodeHandle& h, const char* key) {
    tv::DesignTreeNode& node = h.get();
    const UTF8String id(key);
    UTF8String at, section;
    // From the end, so that each removal leaves the indexes still to visit in place.
    for (int i = node.numberOfProperties() - 1; i >= 0; --i) {
        const tv::Property& property = *node.getProperty(i);
        property.getID(at);
        if (!(at == id)) continue;
        property.getSection(section);
        if (!(section == UTF8String(tv::Property::sInternal))) continue;
        h.document->forgetProperty(property);
        node.removeProperty(i);
    }
}

namespace {

void bindRemoval(py::module_& module) {
    auto node = HandleClass<NodeHandle>::of(module, "Node");
    node.def("remove_child", removeChild, py::arg("index"),
             "Removes child index (negative from the end) with its whole subtree. Objects of the removed "
             "nodes and properties raise ReferenceError from then on.")
        .def("remove_property", removeProperty, py::arg("index"),
             "Removes property index (negative from the end); its objects raise ReferenceError from then on.")
        .def("remove_message", removeMessage, py::arg("index"),
             "Removes message index (negative from the end).");
}

} // namespace
#endif

ListRemoval listRemoval([[maybe_unused]] ListKind kind) {
#if TAVREL_PYTHON_HAS_REMOVAL
    switch (kind) {
    case ListKind::Children:
        return {removeChild, removeChildren};
    case ListKind::Properties:
        return {removeProperty, removeProperties};
    case ListKind::Messages:
        return {removeMessage, removeMessages};
    }
#endif
    return {nullptr, nullptr};
}

void bindLibraryAdditions([[maybe_unused]] py::module_& module) {
#if TAVREL_PYTHON_HAS_REMOVAL
    bindRemoval(module);
#endif
#if TAVREL_PYTHON_HAS_LIBRARY_VERSION
    module.def(
        "library_version", [] { return std::string(tv::libraryVersion()); },
        "The version of the libtavrel the module runs with, e.g. \"1.2.0\".");
    module.def(
        "library_version_info",
        [] {
            int major = 0, minor = 0, patch = 0;
            tv::libraryVersion(major, minor, patch);
            return py::make_tuple(major, minor, patch);
        },
        "The version of the libtavrel the module runs with, as (major, minor, patch).");
#endif
}

#if !TAVREL_PYTHON_HAS_REMOVAL
void removeAttribute(const NodeHandle&, const char*) {
    throw py::type_error("attributes are removed with a library that can remove");
}
#endif

void addErrorCodes([[maybe_unused]] std::vector<std::pair<const char*, int>>& codes) {
#if TAVREL_PYTHON_HAS_READ_LIMIT
    codes.emplace_back("TOO_LARGE", static_cast<int>(tv::DocumentError::TooLarge));
    codes.emplace_back("NODE_DROPPED", static_cast<int>(tv::DocumentError::NodeDropped));
#endif
}

bool setReadLimit([[maybe_unused]] tv::Tavrel& document, [[maybe_unused]] std::int64_t bytes) {
#if TAVREL_PYTHON_HAS_READ_LIMIT
    document.setReadLimit(bytes);
    return true;
#else
    return false;
#endif
}

bool readKeepingNoText(tv::Tavrel& document) {
#if TAVREL_PYTHON_HAS_TEXT_KEPT
    // Dropped once parsed, before the tree is built: the text is not held next to the item tree and the tree.
    document.setTextKept(false);
    return document.openForRead();
#else
    if (!document.openForRead()) return false;
    document.setJSON(UTF8String());
    return true;
#endif
}

} // namespace tavrel_python
