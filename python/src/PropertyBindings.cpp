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
#include <vector>

namespace tavrel_python {

namespace {

// Turns converted Python values into library calls on a node and offers them to Python as methods
// of Node. An argument first passes through the type_caster, which makes a PropertyInput of it or
// raises; appendProperty then gives it to setProperty, which picks the create call by kind and by
// single value or list, and wraps the result. replaceProperties takes another path: it removes the
// matching properties by index and, when there is a new value, ends in the same setProperty. What
// changes is the node's own list of properties.
tv::Property* setProperty(tv::DesignTreeNode& node, const UTF8String& id, const PropertyInput& input,
                          const UTF8String& section) {
    if (!input.list) {
        // An input that is not a list carries exactly one value from propertyInputOf, so front()
        // has something to read.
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
    // The values were converted from Python before the library was asked for anything, so no
    // conversion error can stop this loop with half a list stored.
    for (const PropertyValue& value : input.values) addValue(*property, value);
    return property;
}

// Whether `property` holds what `input` stands for once it is given its one value in place.
bool replacesInPlace(const tv::Property& property, const PropertyInput& input) {
    // A property of two numbers, or an input list of two, fails here, and so does an empty list,
    // which has no value to put in place; the old property is then removed and another made.
    return property.getType() == input.kind && property.size() == 1 && input.values.size() == 1;
}

} // namespace

#if TAVREL_PYTHON_HAS_REMOVAL
void replaceProperties(const NodeHandle& h, const UTF8String& section, const UTF8String& id,
                       const PropertyInput* input) {
    tv::DesignTreeNode& node = h.get();
    // Indices are gathered in ascending order, which the removal loop below relies on.
    std::vector<int> found;
    UTF8String at;
    for (int i = 0; i < node.numberOfProperties(); ++i) {
        const tv::Property& property = *node.getProperty(i);
        property.getID(at);
        if (!(at == id)) continue;
        property.getSection(at);
        if (at == section) found.push_back(i);
    }
    // Finding nothing is an error only for a deletion; with an input the code goes on and creates
    // the property.
    if (!input && found.empty()) {
        // PyErr_SetObject unpacks a tuple into the exception's arguments. The outer tuple keeps
        // the pair (section, id) together as the one argument of KeyError, like the key the caller
        // wrote.
        PyErr_SetObject(PyExc_KeyError,
                        py::make_tuple(py::make_tuple(toPython(section), toPython(id))).ptr());
        throw py::error_already_set();
    }
    // One value of the same kind replaces the old one where it is: its place and its objects stay.
    const bool inPlace = input && !found.empty() && replacesInPlace(*node.getProperty(found.front()), *input);
    // Removes from the back, so the indices still to be visited stay right. With found = {1, 4, 6}
    // it removes 6, then 4, then 1; in place it stops after 4 and keeps property 1.
    for (std::size_t i = found.size(); i-- > (inPlace ? 1 : 0);) {
        // Must come before the removal: afterwards this index would name the next property, or
        // none.
        h.document->forgetProperty(*node.getProperty(found[i]));
        node.removeProperty(found[i]);
    }
    if (!input) return;
    PropertyInput one = *input;
    one.list = one.list && !inPlace; // a list of one value would be appended to the value kept
    setProperty(node, id, one, section);
}
#else
void replaceProperties(const NodeHandle&, const UTF8String&, const UTF8String&, const PropertyInput*) {
    throw py::type_error("properties are replaced and removed with a library that can remove");
}
#endif

} // namespace tavrel_python

namespace pybind11::detail {

// Has to be declared before bindProperties, whose def calls make pybind11 use the caster for
// PropertyInput.
template <> struct type_caster<tavrel_python::PropertyInput> {
    PYBIND11_TYPE_CASTER(tavrel_python::PropertyInput, const_name("str | float | bool | None | list"));
    bool load(handle source, bool) {
        // A bad value raises out of load instead of making it return false, so the caller sees the
        // exact error from propertyInputOf and not pybind11's general message about incompatible
        // arguments.
        value = tavrel_python::propertyInputOf(source);
        return true;
    }
    static handle cast(const tavrel_python::PropertyInput&, return_value_policy, handle) {
        return none().release();
    }
};

} // namespace pybind11::detail

namespace tavrel_python {

namespace {

struct PropertyName {
    static constexpr char text[] = "tavrel.Property";
};

Named<PropertyName> appendProperty(const NodeHandle& h, const UTF8String& id, const PropertyInput& value,
                                   const UTF8String& section) {
    return {wrapProperty(h.document, setProperty(h.get(), id, value, section))};
}

} // namespace

void bindProperties(py::module_& module) {
    definePropertyTypes(module);
    module.attr("INTERNAL") = tv::Property::sInternal;
    module.attr("HIDDEN") = tv::Property::sHidden;

    auto node = HandleClass<NodeHandle>::of(module, "Node");
    node.def_property_readonly(
            "properties",
            [](const NodeHandle& h) {
                // newNodeList gives a new reference, so it is stolen; borrowing it would add a
                // second count and leak the list.
                return py::reinterpret_steal<py::object>(newNodeList(h, ListKind::Properties));
            },
            "The properties, attributes included, a PropertyList.")
        .def("append_property", appendProperty, py::arg("id"), py::arg("value"), py::arg("section"),
             "Adds value to the property id of section and returns it: the library's find-or-create, which "
             "appends. str, int or float, bool and None make a string, number, boolean or null property; a "
             "list (or tuple) of one of them the same kind with those values. The first property with that "
             "identifier in section is used when it has that kind: a list's values are appended to it, and "
             "one value replaces its value when it holds exactly one and is appended otherwise. Otherwise a "
             "new property is made in section, beside any of another kind. Any other value, or a list with "
             "an element that cannot be stored, raises TypeError (or OverflowError, UnicodeError) and "
             "changes nothing. To replace, use node.properties[section, id] = value.")
        .def("set_property", appendProperty, py::arg("id"), py::arg("value"), py::arg("section"),
             "The same as append_property (the name it had first): it appends. To replace, use "
             "node.properties[section, id] = value.");
}

} // namespace tavrel_python
