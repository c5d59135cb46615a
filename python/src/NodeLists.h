// SPDX-License-Identifier: MIT
#pragma once

// A node's children, properties and messages as Python sequences (ChildList, PropertyList, MessageList) and
// their iterator, written against Python's C API: a walk makes a list and an iterator for every node it
// visits, and their end is an empty answer, not the C++ exception that pybind11 makes of StopIteration.
// Each holds the node and reads the list through it at every use.

#include "DocumentState.h"

namespace tavrel_python {

enum class ListKind { Children, Properties, Messages };

// A new reference to the `kind` list of `owner`.
PyObject* newNodeList(const NodeHandle& owner, ListKind kind);

// How `del list[index]` removes from the lists of `kind` (`remove`), and `del list[a:b]` (`removeRange`:
// `count` items from `first`, both within the list); both null, and the deletions refused, where the
// library cannot remove. Defined with the library's additions (LibraryAdditions.cpp).
struct ListRemoval {
    void (*remove)(const NodeHandle& owner, Py_ssize_t index);
    void (*removeRange)(const NodeHandle& owner, Py_ssize_t first, Py_ssize_t count);
};
ListRemoval listRemoval(ListKind kind);

void defineNodeLists(py::module_& module);

} // namespace tavrel_python
