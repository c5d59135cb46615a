// SPDX-License-Identifier: MIT
#include "PropertyValues.h"

namespace tavrel_python {

// Converts values between the library's properties and Python. valuesOf builds a tuple by the
// property's kind. In the other direction kindOf sorts a Python value into a kind, checkFits
// compares that kind with the property's, and addValue converts through textOf or numberOf and
// appends. The converting functions expect a value whose kind has been checked; failures leave as
// a Python error thrown through pybind11.
py::tuple valuesOf(const tv::Property& property) {
    const int count = property.size();
    py::tuple values(count);
    PyObject* tuple = values.ptr();
    switch (property.getType()) {
    case tv::Property::String: {
        const auto& strings = static_cast<const tv::StringProperty&>(property);
        UTF8String value;
        for (int i = 0; i < count; ++i) {
            strings.getValue(value, i);
            // The macro takes over the new reference, so nothing is released here. The slots of a
            // new tuple are empty, so no older item is lost.
            PyTuple_SET_ITEM(tuple, i, newText(value));
        }
        break;
    }
    case tv::Property::Number: {
        const auto& numbers = static_cast<const tv::NumberProperty&>(property);
        for (int i = 0; i < count; ++i) {
            PyObject* number = PyFloat_FromDouble(numbers.getValue(i));
            if (!number) throw py::error_already_set();
            PyTuple_SET_ITEM(tuple, i, number);
        }
        break;
    }
    case tv::Property::Boolean: {
        const auto& booleans = static_cast<const tv::BooleanProperty&>(property);
        for (int i = 0; i < count; ++i)
            PyTuple_SET_ITEM(tuple, i, py::bool_(booleans.getValue(i)).release().ptr());
        break;
    }
    case tv::Property::Null:
        for (int i = 0; i < count; ++i) PyTuple_SET_ITEM(tuple, i, py::none().release().ptr());
        break;
    }
    return values;
}

std::optional<Kind> kindOf(PyObject* value) {
    if (value == Py_None) return tv::Property::Null;
    // Must precede the int test: Python's bool derives from int, so True would otherwise be stored
    // as the number 1.
    if (PyBool_Check(value)) return tv::Property::Boolean;
    if (PyLong_Check(value) || PyFloat_Check(value)) return tv::Property::Number;
    if (PyUnicode_Check(value)) return tv::Property::String;
    return std::nullopt;
}

[[noreturn]] void refuse(py::handle value, const char* why) {
    PyErr_Format(PyExc_TypeError, "cannot store %R (a %s) as a property value: %s", value.ptr(),
                 Py_TYPE(value.ptr())->tp_name, why);
    throw py::error_already_set();
}

double numberOf(PyObject* value) {
    const double number = PyFloat_Check(value) ? PyFloat_AS_DOUBLE(value) : PyLong_AsDouble(value);
    // -1.0 is both a valid number and the error result, so only a pending Python error tells them
    // apart: -1 passes, 10**400 raises OverflowError.
    if (number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return number;
}

UTF8String textOf(PyObject* value) {
    UTF8String text;
    // The result is not looked at: for a value that is not a str the text stays empty, so callers
    // check the kind first.
    fromPython(value, text);
    return text;
}

void addValue(tv::Property& property, PyObject* value) {
    // The casts below are unchecked and rest on this kind alone.
    switch (property.getType()) {
    case tv::Property::String:
        static_cast<tv::StringProperty&>(property).addValue(textOf(value));
        break;
    case tv::Property::Number:
        static_cast<tv::NumberProperty&>(property).addValue(numberOf(value));
        break;
    case tv::Property::Boolean:
        static_cast<tv::BooleanProperty&>(property).addValue(value == Py_True);
        break;
    case tv::Property::Null:
        break;
    }
}

void checkFits(const tv::Property& property, py::handle value) {
    const std::optional<Kind> kind = kindOf(value.ptr());
    // Tested first, because None has the kind Null and would otherwise match a null property.
    if (property.getType() == tv::Property::Null) refuse(value, "a null property holds no values");
    // An empty kind equals no property kind, so values of unsupported types are refused here as
    // well.
    if (kind != property.getType()) {
        // Indexed by the property's kind, so the order must follow the values of PropertyType. The
        // last entry stands for null, already refused above.
        static const char* const holds[] = {"the property holds texts", "the property holds numbers",
                                            "the property holds booleans", ""};
        refuse(value, holds[property.getType()]);
    }
}

} // namespace tavrel_python
