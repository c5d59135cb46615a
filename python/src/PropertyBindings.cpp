// SPDX-License-Identifier: MIT
// Properties: read as tuples of Python values, looked up by identifier and section, and made from Python
// values, whose type chooses the property's kind.

#include "Bindings.h"
#include "ListIterator.h"
#include "ModuleTypes.h"
#include "PropertyObject.h"
#include "PropertyValues.h"

#include <optional>

namespace tavrel_python {

namespace {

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

py::object propertyAt(const NodeHandle& owner, int index) {
    return wrapProperty(owner.document, owner.get().getProperty(index));
}

py::object findProperty(const NodeHandle& owner, const UTF8String& id, const std::optional<UTF8String>& section) {
    const tv::Property* found = section ? owner.get().findProperty(id, *section) : owner.get().findProperty(id);
    return wrapProperty(owner.document, const_cast<tv::Property*>(found));
}

} // namespace

void bindProperties(py::module_& module) {
    definePropertyTypes(module);
    module.attr("INTERNAL") = tv::Property::sInternal;
    module.attr("HIDDEN") = tv::Property::sHidden;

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
                const PropertyHandle* handle = propertyHandle(item.ptr());
                if (!handle) return false;
                const void* address = handle->address();
                const tv::DesignTreeNode& node = l.owner.get();
                for (int i = 0; i < node.numberOfProperties(); ++i)
                    if (node.getProperty(i) == address) return true;
                return false;
            },
            py::arg("item"), "True for an identifier that some property has, or for one of the properties.")
        .def("__iter__",
             [](const PropertyList& l) {
                 return py::reinterpret_steal<py::object>(newListIterator(l.owner, ListKind::Properties));
             })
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
                return wrapProperty(h.document, setProperty(h.get(), id, value, section));
            },
            py::arg("id"), py::arg("value"), py::arg("section"),
            "Stores value in the property id and returns it. str, int or float, bool and None make a string, "
            "number, boolean or null property; a list (or tuple) of one of them the same kind with those values. "
            "As in the library, the first property with that identifier is used when it has that kind (its "
            "section stays; a list's values are then appended); otherwise a new one is made in section. Any "
            "other value raises TypeError and changes nothing.");
}

} // namespace tavrel_python
