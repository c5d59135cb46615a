// SPDX-License-Identifier: MIT
// Properties: read as tuples of Python values, looked up by identifier and section, and made from Python
// values, whose type chooses the property's kind.

#include "Bindings.h"
#include "ModuleTypes.h"
#include "NodeLists.h"
#include "PropertyObject.h"
#include "PropertyValues.h"

#include <optional>

namespace tavrel_python {

namespace {

// Turns Python values into properties of a node and adds the calls for it to the Python Node
// class. setProperty asks kindOf for the kind: a single value goes straight to the matching create
// call, a list or tuple is checked as a whole and then appended with addValue, and other values
// raise TypeError. bindProperties registers the Property type, then extends the Node class it
// finds in the module, so that class must be bound before it runs.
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
            // kindOf has already found a bool, and Python has just one True object, so comparing
            // pointers is enough.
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
        // None has a kind too, so it must be refused by name: further down it would fall to the
        // default case and make a string array.
        if (!elementKind || *elementKind == tv::Property::Null)
            refuse(element, "a list holds str, int and float, or bool values");
        // [1, 2.5] passes, since int and float are both Number; [1, True] is refused, since True
        // is Boolean.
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

} // namespace

void bindProperties(py::module_& module) {
    definePropertyTypes(module);
    module.attr("INTERNAL") = tv::Property::sInternal;
    module.attr("HIDDEN") = tv::Property::sHidden;

    // Borrows the class object the module already holds, so the definitions below land on the
    // existing Node type and not on a second one.
    py::class_<NodeHandle> node = py::reinterpret_borrow<py::class_<NodeHandle>>(module.attr("Node"));
    node.def_property_readonly(
            "properties",
            [](const NodeHandle& h) {
                // newNodeList returns a new reference, which is taken over here; borrowing it
                // would add a second one and leak the list.
                return py::reinterpret_steal<py::object>(newNodeList(h, ListKind::Properties));
            },
            "The properties, attributes included, a PropertyList.")
        .def(
            "set_property",
            [](const NodeHandle& h, const UTF8String& id, const py::object& value,
               const UTF8String& section) {
                return wrapProperty(h.document, setProperty(h.get(), id, value, section));
            },
            py::arg("id"), py::arg("value"), py::arg("section"),
            "Stores value in the property id and returns it. str, int or float, bool and None make a string, "
            "number, boolean or null property; a list (or tuple) of one of them the same kind with those "
            "values. "
            "As in the library, the first property with that identifier is used when it has that kind (its "
            "section stays; a list's values are then appended); otherwise a new one is made in section. Any "
            "other value raises TypeError and changes nothing.");
}

} // namespace tavrel_python
