// SPDX-License-Identifier: MIT
#pragma once

// Property values between Python and the library: which Python values make which kind, and the values of a
// property as a tuple.

#include "TextConversion.h"

#include <tavrel/Property.h>

#include <optional>
#include <vector>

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

// One value of a property, converted from Python.
struct PropertyValue {
    Kind kind = tv::Property::Null;
    double number = 0;
    bool boolean = false;
    UTF8String text;
};

// What set_property stores: one value, or a list of values of one kind (of strings when it is empty).
// Converted whole before the call touches the node, since a list may run Python code (a subclass's
// __iter__) that changes the tree.
struct PropertyInput {
    bool list = false;
    Kind kind = tv::Property::String;
    std::vector<PropertyValue> values;
};

// The values `value` stands for; TypeError for a value that is none of them, and for a list that mixes
// kinds.
PropertyInput propertyInputOf(py::handle value);
// Appends `value`, already known to be of the property's kind.
void addValue(tv::Property& property, const PropertyValue& value);

} // namespace tavrel_python
