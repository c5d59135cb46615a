// SPDX-License-Identifier: MIT
#include "PropertyValues.h"

namespace tavrel_python {

// Converts between Python objects and the values the library stores, in both directions. valuesOf
// reads a property out as a tuple. Writing starts with kindOf, which sorts a Python value into one
// of the library's kinds; checkFits compares that with an existing property, while propertyInputOf
// builds a PropertyInput for a property still to be made. Of the two addValue overloads, one takes
// a Python object that checkFits has passed and the other a value already converted. Neither
// checks the kind itself, so the check has to come first.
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
            PyTuple_SET_ITEM(tuple, i, newText(value));
        }
        break;
    }
    case tv::Property::Number: {
        const auto& numbers = static_cast<const tv::NumberProperty&>(property);
        for (int i = 0; i < count; ++i) {
            PyObject* number = PyFloat_FromDouble(numbers.getValue(i));
            // Throwing halfway is fine: the tuple's destructor copes with slots not yet filled.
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
        // SET_ITEM takes over a reference, so each slot needs its own count on None.
        for (int i = 0; i < count; ++i) PyTuple_SET_ITEM(tuple, i, py::none().release().ptr());
        break;
    }
    return values;
}

std::optional<Kind> kindOf(PyObject* value) {
    if (value == Py_None) return tv::Property::Null;
    // Must come before the int test: bool is a subclass of int in Python, so True would otherwise
    // be stored as the number 1.
    if (PyBool_Check(value)) return tv::Property::Boolean;
    if (PyLong_Check(value) || PyFloat_Check(value)) return tv::Property::Number;
    if (PyUnicode_Check(value)) return tv::Property::String;
    // No kind means the value is not a single storable one; propertyInputOf then tries it as a
    // list, and checkFits refuses it.
    return std::nullopt;
}

[[noreturn]] void refuse(py::handle value, const char* why) {
    PyErr_Format(PyExc_TypeError, "cannot store %R (a %s) as a property value: %s", value.ptr(),
                 Py_TYPE(value.ptr())->tp_name, why);
    throw py::error_already_set();
}

double numberOf(PyObject* value) {
    const double number = PyFloat_Check(value) ? PyFloat_AS_DOUBLE(value) : PyLong_AsDouble(value);
    // PyLong_AsDouble returns -1.0 on failure, which is also a proper value, so the error flag
    // decides: -1 passes, while 10**400 raises OverflowError.
    if (number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return number;
}

UTF8String textOf(PyObject* value) {
    UTF8String text;
    fromPython(value, text);
    return text;
}

void addValue(tv::Property& property, PyObject* value) {
    // The library's type tag picks the cast, so `value` must already be of that kind; numberOf
    // would treat anything that is not a float as an int.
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
    // Tested before the comparison, because None has the kind Null and would otherwise count as a
    // match.
    if (property.getType() == tv::Property::Null) refuse(value, "a null property holds no values");
    // An empty optional differs from every kind, so an unsupported object is refused here too. An
    // int fits a number property, but True does not.
    if (kind != property.getType()) {
        // Indexed by the library's kind, so the texts must stay in the order of its enum values.
        // The last entry is not reached, as null properties were refused above.
        static const char* const holds[] = {"the property holds texts", "the property holds numbers",
                                            "the property holds booleans", ""};
        refuse(value, holds[property.getType()]);
    }
}

namespace {

PropertyValue valueOf(PyObject* value, Kind kind) {
    PropertyValue converted;
    converted.kind = kind;
    // Just the member that belongs to `kind` is filled in, so readers must look at `kind` first;
    // for Null none is set.
    if (kind == tv::Property::Number) converted.number = numberOf(value);
    if (kind == tv::Property::Boolean) converted.boolean = value == Py_True;
    if (kind == tv::Property::String) converted.text = textOf(value);
    return converted;
}

} // namespace

PropertyInput propertyInputOf(py::handle value) {
    PropertyInput input;
    if (const std::optional<Kind> kind = kindOf(value.ptr())) {
        input.kind = *kind;
        input.values.push_back(valueOf(value.ptr(), *kind));
        return input;
    }
    // A str has already returned as a single value, so it is not taken apart into characters.
    // Other sequences and iterators are refused.
    if (!PyList_Check(value.ptr()) && !PyTuple_Check(value.ptr()))
        refuse(value, "use str, int, float, bool, None or a list of one of them");
    input.list = true;
    // A tuple holds the elements while they are converted, whatever the list's own code does meanwhile.
    auto elements = py::reinterpret_steal<py::tuple>(PySequence_Tuple(value.ptr()));
    if (!elements) throw py::error_already_set();
    // Every element's kind is checked before any is converted, as the library is asked nothing for a
    // refused list.
    std::optional<Kind> kind;
    for (py::handle element : elements) {
        const std::optional<Kind> elementKind = kindOf(element.ptr());
        // None is allowed as a single value but not inside a list.
        if (!elementKind || *elementKind == tv::Property::Null)
            refuse(element, "a list holds str, int and float, or bool values");
        // [1, 2.5] passes, both being numbers; [1, True] is refused at its second element, and the
        // message shows the whole list.
        if (kind && *kind != *elementKind) refuse(value, "a list's values are all of one kind");
        kind = elementKind;
    }
    // An empty list leaves `kind` unset and becomes a string list with no values.
    input.kind = kind.value_or(tv::Property::String);
    input.values.reserve(elements.size());
    // Conversion can still fail, as for [1, 10**400], but `input` is local and is simply
    // discarded, so no node has been touched.
    for (py::handle element : elements) input.values.push_back(valueOf(element.ptr(), input.kind));
    return input;
}

void addValue(tv::Property& property, const PropertyValue& value) {
    // Goes by the property's type and not by value.kind. setProperty keeps the two equal by
    // creating the property from the same input; with a mismatch, a member that was never filled
    // in would be stored.
    switch (property.getType()) {
    case tv::Property::String:
        static_cast<tv::StringProperty&>(property).addValue(value.text);
        break;
    case tv::Property::Number:
        static_cast<tv::NumberProperty&>(property).addValue(value.number);
        break;
    case tv::Property::Boolean:
        static_cast<tv::BooleanProperty&>(property).addValue(value.boolean);
        break;
    case tv::Property::Null:
        break;
    }
}

} // namespace tavrel_python
