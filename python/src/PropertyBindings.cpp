// SPDX-License-Identifier: MIT
// Properties: read as tuples of Python values, looked up by identifier and section, and made from Python
// values, whose type chooses the property's kind.

#include "Bindings.h"
#include "ModuleTypes.h"

#include <optional>

namespace tavrel_python {

namespace {

using Kind = tv::Property::PropertyType;

// A tuple of the property's values; a null property holds one, None.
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
            if (!number) throw py::error_already_set();
            PyTuple_SET_ITEM(tuple, i, number);
        }
        break;
    }
    case tv::Property::Boolean: {
        const auto& booleans = static_cast<const tv::BooleanProperty&>(property);
        for (int i = 0; i < count; ++i) PyTuple_SET_ITEM(tuple, i, py::bool_(booleans.getValue(i)).release().ptr());
        break;
    }
    case tv::Property::Null:
        for (int i = 0; i < count; ++i) PyTuple_SET_ITEM(tuple, i, py::none().release().ptr());
        break;
    }
    return values;
}

// The kind a Python value is stored as, or nothing for a value no property holds.
std::optional<Kind> kindOf(PyObject* value) {
    if (value == Py_None) return tv::Property::Null;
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
    if (number == -1.0 && PyErr_Occurred()) throw py::error_already_set();
    return number;
}

UTF8String textOf(PyObject* value) {
    UTF8String text;
    fromPython(value, text);
    return text;
}

// Appends `value`, already known to be of the property's kind.
void addValue(tv::Property& property, PyObject* value) {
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

// The property's kind must be the value's: a bool is not taken for a number, nor an int for a bool.
void checkFits(const tv::Property& property, py::handle value) {
    const std::optional<Kind> kind = kindOf(value.ptr());
    if (property.getType() == tv::Property::Null) refuse(value, "a null property holds no values");
    if (kind != property.getType()) {
        static const char* const holds[] = {"the property holds texts", "the property holds numbers",
                                            "the property holds booleans", ""};
        refuse(value, holds[property.getType()]);
    }
}

tv::Property* setProperty(tv::DesignTreeNode& node, const UTF8String& id, py::handle value,
                          const UTF8String& section) {
    PyObject* v = value.ptr();
    if (const std::optional<Kind> kind = kindOf(v)) {
        switch (*kind) {
        case tv::Property::String:
            return node.createStringProperty(id, textOf(v), section);
        case tv::Property::Number:
            return node.createNumberProperty(id, numberOf(v), section);
        case tv::Property::Boolean:
            return node.createBooleanProperty(id, v == Py_True, section);
        case tv::Property::Null:
            return node.createNullProperty(id, section);
        }
    }
    if (!PyList_Check(v) && !PyTuple_Check(v))
        refuse(value, "use str, int, float, bool, None or a list of one of them");
    // Every element is checked before anything is made, so a refused list changes nothing.
    py::sequence elements = py::reinterpret_borrow<py::sequence>(value);
    std::optional<Kind> kind;
    for (py::handle element : elements) {
        const std::optional<Kind> elementKind = kindOf(element.ptr());
        if (!elementKind || *elementKind == tv::Property::Null)
            refuse(element, "a list holds str, int and float, or bool values");
        if (kind && *kind != *elementKind) refuse(value, "a list's values are all of one kind");
        kind = elementKind;
    }
    tv::Property* property = nullptr;
    switch (kind.value_or(tv::Property::String)) {
    case tv::Property::Number:
        property = node.createNumberPropertyArray(id, section);
        break;
    case tv::Property::Boolean:
        property = node.createBooleanPropertyArray(id, section);
        break;
    default: // an empty list makes a string property, as an empty array reads back
        property = node.createStringPropertyArray(id, section);
        break;
    }
    for (py::handle element : elements) addValue(*property, element.ptr());
    return property;
}

UTF8String idOf(const tv::Property& property) {
    UTF8String id;
    property.getID(id);
    return id;
}

UTF8String sectionOf(const tv::Property& property) {
    UTF8String section;
    property.getSection(section);
    return section;
}

struct PropertyIterator {
    NodeHandle owner;
    int next = 0;
};

py::object propertyAt(const NodeHandle& owner, int index) {
    return wrapProperty(owner.document, owner.get().getProperty(index));
}

py::object findProperty(const NodeHandle& owner, const UTF8String& id, const std::optional<UTF8String>& section) {
    const tv::Property* found = section ? owner.get().findProperty(id, *section) : owner.get().findProperty(id);
    return wrapProperty(owner.document, const_cast<tv::Property*>(found));
}

} // namespace

void bindProperties(py::module_& module) {
    py::class_<PropertyHandle> property(
        module, "Property",
        "A property of a node: an identifier, a section (\"internal\" for the node's attributes) and values of "
        "one PropertyKind. It keeps its document alive.");
    property
        .def_property_readonly(
            "id", [](const PropertyHandle& h) { return idOf(h.get()); }, "The identifier.")
        .def_property_readonly(
            "section", [](const PropertyHandle& h) { return sectionOf(h.get()); },
            "The section (INTERNAL for attributes).")
        .def_property_readonly(
            "kind", [](const PropertyHandle& h) { return moduleTypes().propertyKind.of(h.get().getType()); },
            "The PropertyKind of the values.")
        .def_property_readonly(
            "values", [](const PropertyHandle& h) { return valuesOf(h.get()); },
            "The values, a tuple of str, float, bool or None (a null property holds one None).")
        .def_property_readonly(
            "value",
            [](const PropertyHandle& h) -> py::object {
                const tv::Property& p = h.get();
                if (p.size() != 1) throw py::value_error("the property does not hold exactly one value");
                return valuesOf(p)[0];
            },
            "The one value; ValueError when the property holds another number of values.")
        .def("__len__", [](const PropertyHandle& h) { return h.get().size(); })
        .def(
            "add_value",
            [](const PropertyHandle& h, const py::object& value) {
                tv::Property& p = h.get();
                checkFits(p, value);
                addValue(p, value.ptr());
            },
            py::arg("value"), "Appends value, of the property's kind (TypeError otherwise).")
        .def(
            "set_value",
            [](const PropertyHandle& h, const py::object& value) {
                tv::Property& p = h.get();
                checkFits(p, value);
                if (p.size() != 1) return addValue(p, value.ptr());
                switch (p.getType()) {
                case tv::Property::String:
                    return static_cast<tv::StringProperty&>(p).setValue(textOf(value.ptr()));
                case tv::Property::Number:
                    return static_cast<tv::NumberProperty&>(p).setValue(numberOf(value.ptr()));
                default:
                    return static_cast<tv::BooleanProperty&>(p).setValue(value.ptr() == Py_True);
                }
            },
            py::arg("value"),
            "Replaces the value when the property holds exactly one, appends it otherwise (the library's rule).")
        .def(
            "__eq__",
            [](const PropertyHandle& a, const py::object& b) -> py::object {
                if (!py::isinstance<PropertyHandle>(b))
                    return py::reinterpret_borrow<py::object>(Py_NotImplemented);
                return py::bool_(a.address() == b.cast<const PropertyHandle&>().address());
            },
            py::is_operator())
        .def("__hash__", [](const PropertyHandle& h) { return std::hash<const void*>()(h.address()); })
        .def("__repr__", [](const PropertyHandle& h) {
            const tv::Property& p = h.get();
            return "<tavrel.Property " + py::repr(toPython(sectionOf(p))).cast<std::string>() + " " +
                   py::repr(toPython(idOf(p))).cast<std::string>() + " " +
                   py::repr(valuesOf(p)).cast<std::string>() + ">";
        });
    module.attr("INTERNAL") = tv::Property::sInternal;
    module.attr("HIDDEN") = tv::Property::sHidden;

    py::class_<PropertyIterator>(module, "_PropertyIterator")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", [](PropertyIterator& it) {
            if (it.next >= it.owner.get().numberOfProperties()) throw py::stop_iteration();
            return propertyAt(it.owner, it.next++);
        });
    py::class_<PropertyList> list(
        module, "PropertyList",
        "The properties of a node, attributes included, in insertion order: a sequence read through the node at "
        "every use, also looked up by identifier (list[\"revision\"], find).");
    list.def("__len__", [](const PropertyList& l) { return l.owner.get().numberOfProperties(); })
        .def(
            "__getitem__",
            [](const PropertyList& l, Py_ssize_t index) {
                return propertyAt(l.owner, listIndex(index, l.owner.get().numberOfProperties(), "property"));
            },
            py::arg("index"))
        .def(
            "__getitem__",
            [](const PropertyList& l, const py::slice& slice) {
                std::size_t start = 0, stop = 0, step = 0, length = 0;
                if (!slice.compute(static_cast<std::size_t>(l.owner.get().numberOfProperties()), &start, &stop,
                                   &step, &length))
                    throw py::error_already_set();
                py::list result;
                for (std::size_t i = 0; i < length; ++i, start += step)
                    result.append(propertyAt(l.owner, static_cast<int>(start)));
                return result;
            },
            py::arg("slice"))
        .def(
            "__getitem__",
            [](const PropertyList& l, const UTF8String& id) {
                py::object found = findProperty(l.owner, id, std::nullopt);
                if (found.is_none()) throw py::key_error(toPython(id));
                return found;
            },
            py::arg("id"))
        .def(
            "__contains__",
            [](const PropertyList& l, const py::object& item) {
                UTF8String id;
                if (fromPython(item.ptr(), id)) return l.owner.get().findProperty(id) != nullptr;
                if (!py::isinstance<PropertyHandle>(item)) return false;
                const void* address = item.cast<const PropertyHandle&>().address();
                const tv::DesignTreeNode& node = l.owner.get();
                for (int i = 0; i < node.numberOfProperties(); ++i)
                    if (node.getProperty(i) == address) return true;
                return false;
            },
            py::arg("item"), "True for an identifier that some property has, or for one of the properties.")
        .def("__iter__", [](const PropertyList& l) { return PropertyIterator{l.owner, 0}; })
        .def(
            "find",
            [](const PropertyList& l, const UTF8String& id, const std::optional<UTF8String>& section) {
                return findProperty(l.owner, id, section);
            },
            py::arg("id"), py::arg("section") = py::none(),
            "The first property with identifier id, in section when given (in any section otherwise); None when "
            "there is none.")
        .def("__repr__", [](const PropertyList& l) {
            return "<tavrel.PropertyList of " + std::to_string(l.owner.get().numberOfProperties()) + ">";
        });
    py::module_::import("collections.abc").attr("Sequence").attr("register")(list);

    py::class_<NodeHandle> node = py::reinterpret_borrow<py::class_<NodeHandle>>(module.attr("Node"));
    node.def_property_readonly(
            "properties", [](const NodeHandle& h) {
                h.get();
                return PropertyList{h};
            },
            "The properties, attributes included, a PropertyList.")
        .def(
            "set_property",
            [](const NodeHandle& h, const UTF8String& id, const py::object& value, const UTF8String& section) {
                return PropertyHandle(h.document, setProperty(h.get(), id, value, section));
            },
            py::arg("id"), py::arg("value"), py::arg("section"),
            "Stores value in the property id and returns it. str, int or float, bool and None make a string, "
            "number, boolean or null property; a list (or tuple) of one of them the same kind with those values. "
            "As in the library, the first property with that identifier is used when it has that kind (its "
            "section stays; a list's values are then appended); otherwise a new one is made in section. Any "
            "other value raises TypeError and changes nothing.");
}

} // namespace tavrel_python
