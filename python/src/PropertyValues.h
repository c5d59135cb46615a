// SPDX-License-Identifier: MIT
#pragma once

// Property values between Python and the library: which Python values make which kind, and the values of a
// property as a tuple.

#include "TextConversion.h"

#include <tavrel/Property.h>

#include <optional>

namespace tavrel_python {

namespace tv = veltrane::tessary::tavrel;
using Kind = tv::Property::PropertyType;

// A new tuple of the property's values; a null property holds one, None.
py::tuple valuesOf(const tv::Property& property);
// The kind a Python value is stored as (None, bool, int or float, str), or nothing for any other value.
std::optional<Kind> kindOf(PyObject* value);
// Raises TypeError naming `value` and saying `why` it cannot be stored.
[[noreturn]] void refuse(py::handle value, const char* why);
// The number an int or float stands for (OverflowError for an int beyond a double).
double numberOf(PyObject* value);
// The bytes of a str.
UTF8String textOf(PyObject* value);
// Appends `value`, already known to be of the property's kind.
void addValue(tv::Property& property, PyObject* value);
// Raises TypeError unless `value` is of the property's kind: a bool is no number, nor an int a bool.
void checkFits(const tv::Property& property, py::handle value);

} // namespace tavrel_python
