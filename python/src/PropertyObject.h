// SPDX-License-Identifier: MIT
#pragma once

// The Python type Property, written against Python's C API rather
// than with pybind11: a walk of a document makes one Property per property, and a pybind11 object (an entry
// in its registry of instances, a holder allocated apart, a generic call dispatch) costs several times what
// the rest of the walk does.

#include "DocumentState.h"

namespace tavrel_python {

// A new reference to a Property object of `property`.
PyObject* newProperty(const std::shared_ptr<DocumentState>& document, tv::Property* property);
// The handle of a Property object; null when `object` is not one.
const PropertyHandle* propertyHandle(PyObject* object);

void definePropertyTypes(py::module_& module);

} // namespace tavrel_python
