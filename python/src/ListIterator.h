// SPDX-License-Identifier: MIT
#pragma once

// The iterator of a node's children, properties or messages, written against Python's C API: one is made
// for every list a walk visits, and its end is an empty answer, not a C++ exception as pybind11's
// StopIteration would be.

#include "DocumentState.h"

namespace tavrel_python {

enum class ListKind { Children, Properties, Messages };

// A new reference to an iterator over the `kind` list of `owner`.
PyObject* newListIterator(const NodeHandle& owner, ListKind kind);

void defineListIterator();

} // namespace tavrel_python
