// SPDX-License-Identifier: MIT
#include "DocumentState.h"

#include "PropertyObject.h"

#include <vector>

namespace tavrel_python {

// Keeps count of what removals destroyed, turns library pointers into Python objects and raises
// the errors that handles run into. A removal takes the next number from `removals` and files the
// addresses it destroys under it in `removed`, where Handle::recheck compares that number with its
// own. The forget functions must run while the part still exists, since the walk reads its
// properties and children.
void DocumentState::forgetSubtree(const tv::DesignTreeNode& node) { forget(node, ++removals); }

void DocumentState::forgetProperty(const tv::Property& property) { removed[&property] = ++removals; }

void DocumentState::forget(const tv::DesignTreeNode& node, std::uint64_t removal) {
    // A work list, not recursion: a tree may be as deep as the reader allows.
    std::vector<const tv::DesignTreeNode*> pending{&node};
    while (!pending.empty()) {
        const tv::DesignTreeNode* at = pending.back();
        pending.pop_back();
        // Replaces the number of an earlier removal at a reused address. A handle made after
        // removal 3 carries 3, so an entry left at 3 would pass as valid, while a 5 marks it gone.
        removed[at] = removal;
        for (int i = 0; i < at->numberOfProperties(); ++i) removed[at->getProperty(i)] = removal;
        for (int i = 0; i < at->numberOfChildren(); ++i) pending.push_back(at->getChild(i));
    }
}

void throwBusy(const DocumentState& document) {
    // A match means the running call led back here on its own thread, so the message does not
    // blame another one.
    if (document.user == PyThread_get_thread_ident())
        throw std::runtime_error("the document is in use by the call that runs this code");
    throw std::runtime_error(document.unlocked ? "the document is being read or saved by another thread"
                                               : "the document is in use by another thread");
}

void throwRemoved(const char* what) {
    PyErr_Format(PyExc_ReferenceError, "the %s was removed from its document", what);
    throw py::error_already_set();
}

py::object wrapNode(const std::shared_ptr<DocumentState>& document, tv::DesignTreeNode* node) {
    if (!node) return py::none();
    switch (node->getType()) {
    case tv::DesignTreeNode::Folder:
        return py::cast(FolderHandle(document, node));
    case tv::DesignTreeNode::Resource:
        return py::cast(ResourceHandle(document, node));
    case tv::DesignTreeNode::Geometry2d:
        return py::cast(Geometry2dHandle(document, node));
    case tv::DesignTreeNode::Geometry3d:
        return py::cast(Geometry3dHandle(document, node));
    case tv::DesignTreeNode::View2d:
        return py::cast(View2dHandle(document, node));
    case tv::DesignTreeNode::View3d:
        return py::cast(View3dHandle(document, node));
    case tv::DesignTreeNode::Design:
        break;
    }
    // Only a document's root has the kind Design.
    return py::cast(DocumentHandle(document, node));
}

py::object wrapProperty(const std::shared_ptr<DocumentState>& document, tv::Property* property) {
    return py::reinterpret_steal<py::object>(newProperty(document, property));
}

int listIndex(Py_ssize_t index, int size, const char* what) {
    // With size 5, -1 becomes 4 and -5 becomes 0, while -6 becomes -1 and is refused, as 5 is. An
    // empty list refuses every index.
    if (index < 0) index += size;
    if (index < 0 || index >= size) {
        PyErr_Format(PyExc_IndexError, "%s index out of range", what);
        throw py::error_already_set();
    }
    return static_cast<int>(index);
}

} // namespace tavrel_python
