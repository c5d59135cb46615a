// SPDX-License-Identifier: MIT
// Properties: read as tuples of Python values, looked up by identifier and section, and made from Python
// values, whose type chooses the property's kind.

#include "Bindings.h"
#include "HandleClass.h"
#include "ModuleTypes.h"
#include "NodeLists.h"
#include "PropertyObject.h"
#include "PropertyValues.h"

#include <optional>

namespace tavrel_python {

namespace {

tv::Property* setProperty(tv::DesignTreeNode& node, const UTF8String& id, const PropertyInput& input,
                          const UTF8String& section) {
    if (!input.list) {
        const PropertyValue& value = input.values.front();
        switch (value.kind) {
        case tv::Property::String:
            return node.createStringProperty(id, value.text, section);
        case tv::Property::Number:
            return node.createNumberProperty(id, value.number, section);
        case tv::Property::Boolean:
            return node.createBooleanProperty(id, value.boolean, section);
        case tv::Property::Null:
            break;
        }
        return node.createNullProperty(id, section);
    }
    tv::Property* property = nullptr;
    switch (input.kind) {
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
    for (const PropertyValue& value : input.values) addValue(*property, value);
    return property;
}

} // namespace

} // namespace tavrel_python

namespace pybind11::detail {

template <> struct type_caster<tavrel_python::PropertyInput> {
    PYBIND11_TYPE_CASTER(tavrel_python::PropertyInput, const_name("object"));
    bool load(handle source, bool) {
        value = tavrel_python::propertyInputOf(source);
        return true;
    }
    static handle cast(const tavrel_python::PropertyInput&, return_value_policy, handle) {
        return none().release();
    }
};

} // namespace pybind11::detail

namespace tavrel_python {

void bindProperties(py::module_& module) {
    definePropertyTypes(module);
    module.attr("INTERNAL") = tv::Property::sInternal;
    module.attr("HIDDEN") = tv::Property::sHidden;

    auto node = HandleClass<NodeHandle>::of(module, "Node");
    node.def_property_readonly(
            "properties",
            [](const NodeHandle& h) {
                return py::reinterpret_steal<py::object>(newNodeList(h, ListKind::Properties));
            },
            "The properties, attributes included, a PropertyList.")
        .def(
            "set_property",
            [](const NodeHandle& h, const UTF8String& id, const PropertyInput& value,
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
