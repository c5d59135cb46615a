// SPDX-License-Identifier: MIT
#include "PropertyObject.h"

#include "CallGuard.h"
#include "ModuleTypes.h"
#include "PropertyValues.h"

#include <new>

namespace tavrel_python {

namespace {

// Implements a Python object that stands for one property of a document and reads or changes it on
// demand. newProperty allocates the object and builds its PropertyHandle in place, and deallocate
// destroys that handle again. The getters, methods and length go through call, which runs their
// body under guardedCall for the document, reach the property through target, and leave conversion
// to the functions of PropertyValues. Equality and hash use the handle's address instead.
// definePropertyTypes has to run before the first newProperty, as it fills in the static type that
// the objects point to.
struct PropertyObject {
    PyObject_HEAD PropertyHandle handle;
};

// Static types, filled in by definePropertyTypes (C++17 has no designated initializers).
PyTypeObject propertyType{};

// An unchecked cast: it is right for the `self` of this type's own slots, while a foreign object
// has to pass propertyHandle first.
PropertyObject* asProperty(PyObject* self) { return reinterpret_cast<PropertyObject*>(self); }
tv::Property& target(PyObject* self) { return asProperty(self)->handle.get(); }

// guardedCall on the property's document.
template <typename Result, typename Body> Result call(PyObject* self, Result failed, Body body) noexcept {
    // `failed` is what the C API takes as "an error is set": null for an object, -1 for a length.
    // As call is noexcept, an exception that got past guardedCall would end the process.
    return guardedCall<Result>(*asProperty(self)->handle.document, failed, body);
}

PyObject* getID(PyObject* self, void*) {
    return call<PyObject*>(self, nullptr, [&] {
        UTF8String id;
        target(self).getID(id);
        return newText(id);
    });
}

PyObject* getSection(PyObject* self, void*) {
    return call<PyObject*>(self, nullptr, [&] {
        UTF8String section;
        target(self).getSection(section);
        return newText(section);
    });
}

PyObject* getKind(PyObject* self, void*) {
    return call<PyObject*>(
        self, nullptr, [&] { return moduleTypes().propertyKind.of(target(self).getType()).release().ptr(); });
}

PyObject* getValues(PyObject* self, void*) {
    return call<PyObject*>(self, nullptr, [&] { return valuesOf(target(self)).release().ptr(); });
}

PyObject* getValue(PyObject* self, void*) {
    return call<PyObject*>(self, nullptr, [&] {
        const tv::Property& property = target(self);
        // Refuses an empty property as well as one with several values.
        if (property.size() != 1) throw py::value_error("the property does not hold exactly one value");
        // py::object takes its own reference to the item before the temporary tuple is destroyed;
        // release then passes that reference to the caller.
        return py::object(valuesOf(property)[0]).release().ptr();
    });
}

PyObject* addValueMethod(PyObject* self, PyObject* value) {
    return call<PyObject*>(self, nullptr, [&] {
        tv::Property& property = target(self);
        // Has to precede addValue, which does not check: a text given to a boolean property would
        // be stored as false, and a value given to a null property would be dropped silently.
        checkFits(property, value);
        addValue(property, value);
        return py::none().release().ptr();
    });
}

PyObject* setValueMethod(PyObject* self, PyObject* value) {
    return call<PyObject*>(self, nullptr, [&] {
        tv::Property& property = target(self);
        checkFits(property, value);
        // A property holding (1.0, 2.0) becomes (1.0, 2.0, 3.0) after set_value(3), whereas one
        // holding (1.0) becomes (3.0).
        if (property.size() != 1) {
            addValue(property, value);
        } else if (property.getType() == tv::Property::String) {
            static_cast<tv::StringProperty&>(property).setValue(textOf(value));
        } else if (property.getType() == tv::Property::Number) {
            static_cast<tv::NumberProperty&>(property).setValue(numberOf(value));
        } else {
            // Only booleans are left here, since checkFits raises for every null property; the
            // cast depends on that.
            static_cast<tv::BooleanProperty&>(property).setValue(value == Py_True);
        }
        return py::none().release().ptr();
    });
}

Py_ssize_t length(PyObject* self) {
    return call<Py_ssize_t>(self, -1, [&] { return static_cast<Py_ssize_t>(target(self).size()); });
}

PyObject* repr(PyObject* self) {
    // Uses guarded with its own CallGuard rather than call, so that the handlers below can turn
    // two failures into a text. A repr shown in a debugger or a log then still answers for a
    // removed property.
    return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        try {
            const CallGuard guard(*asProperty(self)->handle.document);
            const tv::Property& property = target(self);
            UTF8String id, section;
            property.getID(id);
            property.getSection(section);
            return PyUnicode_FromFormat("<tavrel.Property %R %R %R>", toPython(section).ptr(),
                                        toPython(id).ptr(), valuesOf(property).ptr());
        } catch (py::error_already_set& error) {
            // Any other Python error is thrown on to guarded; the runtime_error handler beside
            // this one does not catch what is thrown here.
            if (!error.matches(PyExc_ReferenceError)) throw;
            return PyUnicode_FromString("<tavrel.Property (removed)>");
        } catch (const std::runtime_error&) {
            return PyUnicode_FromString("<tavrel.Property (busy)>");
        }
    });
}

// Two objects of the same property are equal, whichever call made them.
PyObject* compare(PyObject* self, PyObject* other, int op) {
    const PropertyHandle* theirs = propertyHandle(other);
    // NotImplemented lets Python try the other operand, and makes < or > between two properties
    // raise TypeError.
    if (!theirs || (op != Py_EQ && op != Py_NE)) Py_RETURN_NOTIMPLEMENTED;
    const bool same = asProperty(self)->handle.address() == theirs->address();
    return PyBool_FromLong(op == Py_EQ ? same : !same);
}

Py_hash_t hash(PyObject* self) {
    // Built from the same address that compare uses, so equal objects have equal hashes, as sets
    // and dicts require.
    const Py_hash_t value =
        static_cast<Py_hash_t>(std::hash<const void*>()(asProperty(self)->handle.address()));
    // Python reserves -1 from a hash slot for an error, so that value is moved to -2.
    return value == -1 ? -2 : value;
}

void deallocate(PyObject* self) {
    // The handle was made with placement new, so nothing else runs its destructor; this must
    // happen before tp_free gives the memory back.
    asProperty(self)->handle.~PropertyHandle();
    Py_TYPE(self)->tp_free(self);
}

// The null setters make the attributes read-only, and the entry of nulls ends the table.
PyGetSetDef propertyAttributes[] = {
    {"id", getID, nullptr, "The identifier.", nullptr},
    {"section", getSection, nullptr, "The section (INTERNAL for the node's attributes).", nullptr},
    {"kind", getKind, nullptr, "The PropertyKind of the values.", nullptr},
    {"values", getValues, nullptr,
     "The values, a tuple of str, float, bool or None (a null property holds one None).", nullptr},
    {"value", getValue, nullptr,
     "The one value; ValueError when the property holds another number of values.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr}};

PyMethodDef propertyMethods[] = {
    {"add_value", addValueMethod, METH_O,
     "add_value(value)\n--\n\nAppends value, of the property's kind "
     "(TypeError otherwise)."},
    {"set_value", setValueMethod, METH_O,
     "set_value(value)\n--\n\nReplaces the value when the property holds exactly one, appends it otherwise "
     "(the library's rule); TypeError for a value of another kind."},
    {nullptr, nullptr, 0, nullptr}};

PySequenceMethods propertySequence = {};

} // namespace

PyObject* newProperty(const std::shared_ptr<DocumentState>& document, tv::Property* property) {
    if (!property) return py::none().release().ptr();
    PropertyObject* object = PyObject_New(PropertyObject, &propertyType);
    if (!object) throw py::error_already_set();
    // PyObject_New sets up just the object header and leaves the handle as raw memory. It has to
    // be constructed before the object can be released, because deallocate destroys it.
    new (&object->handle) PropertyHandle(document, property);
    return reinterpret_cast<PyObject*>(object);
}

const PropertyHandle* propertyHandle(PyObject* object) {
    // Comparing the exact type is enough: the type is not flagged as a base type, so Python cannot
    // subclass it.
    return Py_TYPE(object) == &propertyType ? &asProperty(object)->handle : nullptr;
}

void definePropertyTypes(py::module_& module) {
    Py_SET_REFCNT(reinterpret_cast<PyObject*>(&propertyType), 1);
    // With a length and no truth slot, a Property without values is false in a Python condition.
    propertySequence.sq_length = length;
    propertyType.tp_name = "tavrel.Property";
    propertyType.tp_basicsize = sizeof(PropertyObject);
    // Property() is refused from Python, where it would give an object whose handle was never
    // constructed.
    propertyType.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION;
    propertyType.tp_doc = "A property of a node: an identifier, a section (\"internal\" for the node's "
                          "attributes) and values of one PropertyKind. It keeps its document alive.";
    propertyType.tp_dealloc = deallocate;
    propertyType.tp_repr = repr;
    propertyType.tp_hash = hash;
    propertyType.tp_richcompare = compare;
    propertyType.tp_getset = propertyAttributes;
    propertyType.tp_methods = propertyMethods;
    propertyType.tp_as_sequence = &propertySequence;
    // The slots and tables must be filled in by now, as PyType_Ready builds the type's dictionary
    // from them. It also inherits tp_free, which deallocate calls.
    if (PyType_Ready(&propertyType) < 0) throw py::error_already_set();
    module.attr("Property") = py::handle(reinterpret_cast<PyObject*>(&propertyType));
}

} // namespace tavrel_python
