// SPDX-License-Identifier: MIT
#include "NodeLists.h"

#include "Bindings.h"
#include "CallGuard.h"
#include "PropertyObject.h"
#include "PropertyValues.h"

#include <new>
#include <optional>

namespace tavrel_python {

namespace {

// A list holds its node and what to list, but no items: length and items are asked of the node at
// each use, so two lists of one node agree and show later changes. The object's memory comes from
// PyObject_New, which runs no C++ constructor, so `owner` is constructed and destroyed by hand.
struct NodeListObject {
    PyObject_HEAD NodeHandle owner;
    ListKind kind;
};

// Has its own copy of the handle and no link to the list, so an iterator stays usable after the
// list object is gone. `next` is the index of the item to give next, from 0.
struct ListIteratorObject {
    PyObject_HEAD NodeHandle owner;
    ListKind kind;
    int next;
};

// Static types, filled in by defineNodeLists (C++17 has no designated initializers).
PyTypeObject childListType{}, propertyListType{}, messageListType{}, iteratorType{};
// Property lists have a table of their own because `in` works differently there; the other two
// kinds share listSequence.
PySequenceMethods listSequence{}, propertySequence{};
PyMappingMethods listMapping{};

NodeListObject* asList(PyObject* self) { return reinterpret_cast<NodeListObject*>(self); }

// Indexed by the number of the ListKind, so the order must follow the enum, as must the table of
// types in newNodeList.
const char* itemName(ListKind kind) {
    static const char* const names[] = {"child", "property", "message"};
    return names[static_cast<int>(kind)];
}

// The switch has no default, so a compiler can warn when a new ListKind is not handled, and the
// messages are answered after it so that every path returns.
int sizeOf(const tv::DesignTreeNode& node, ListKind kind) {
    switch (kind) {
    case ListKind::Children:
        return node.numberOfChildren();
    case ListKind::Properties:
        return node.numberOfProperties();
    case ListKind::Messages:
        break;
    }
    return node.numberOfMessages();
}

// A new reference to item `index`, which is in the list.
PyObject* itemAt(const NodeHandle& owner, ListKind kind, int index) {
    // The caller holds the document and has checked the index. Each branch gives up its reference
    // to the caller, which is why the py::object results are released and not just read.
    switch (kind) {
    case ListKind::Children:
        return wrapNode(owner.document, owner.get().getChild(index)).release().ptr();
    case ListKind::Properties:
        return newProperty(owner.document, owner.get().getProperty(index));
    case ListKind::Messages:
        break;
    }
    return messageAt(owner, index).release().ptr();
}

// guardedCall on the document of the list's node.
template <typename Result, typename Body> Result call(PyObject* self, Result failed, Body body) noexcept {
    // Python calls the slots as C functions, which must not let a C++ exception through; a failure
    // becomes `failed`, the value that the slot's protocol reads as an error: -1 for a length,
    // null for an object.
    return guardedCall<Result>(*asList(self)->owner.document, failed, body);
}

Py_ssize_t length(PyObject* self) {
    return call<Py_ssize_t>(self, -1, [&] {
        return static_cast<Py_ssize_t>(sizeOf(asList(self)->owner.get(), asList(self)->kind));
    });
}

// Without a section the search covers all of them. A null result becomes Python's None, as a new
// reference: find returns it as it is, while subscript drops it and raises KeyError. The
// const_cast is needed because the lookup answers a const pointer and the property object takes a
// plain one.
PyObject* findProperty(const NodeHandle& owner, const UTF8String& id,
                       const std::optional<UTF8String>& section) {
    const tv::Property* found =
        section ? owner.get().findProperty(id, *section) : owner.get().findProperty(id);
    return newProperty(owner.document, const_cast<tv::Property*>(found));
}

// A key (section, identifier) of two str; false for any other key, TypeError for another pair.
bool propertyKey(PyObject* key, UTF8String& section, UTF8String& id) {
    // A key that is no tuple is merely declined, so that the caller can try it as an identifier.
    // ("Size", "width") gives section "Size" and identifier "width"; a tuple of three raises. The
    // size is tested first because PyTuple_GET_ITEM does not check its index.
    if (!PyTuple_Check(key)) return false;
    if (PyTuple_GET_SIZE(key) != 2 || !fromPython(PyTuple_GET_ITEM(key, 0), section) ||
        !fromPython(PyTuple_GET_ITEM(key, 1), id))
        throw py::type_error("a property's key is (section, identifier), two str");
    return true;
}

// The key is read before the call holds the node: its __index__ (or its slice's) may run any Python code.
PyObject* subscript(PyObject* self, PyObject* key) {
    return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        const NodeHandle& owner = asList(self)->owner;
        const ListKind kind = asList(self)->kind;
        if (PyIndex_Check(key)) {
            // An integer too large for Py_ssize_t raises IndexError instead of being clamped.
            // Since -1 is both the error value and a valid index for the last item, the Python
            // error state decides which it is.
            const Py_ssize_t index = PyNumber_AsSsize_t(key, PyExc_IndexError);
            if (index == -1 && PyErr_Occurred()) return nullptr;
            const CallGuard guard(*owner.document);
            // The size is read under the guard, after the key's code has run, so an __index__ that
            // changed the list cannot leave a stale bound.
            return itemAt(owner, kind, listIndex(index, sizeOf(owner.get(), kind), itemName(kind)));
        }
        if (PySlice_Check(key)) {
            Py_ssize_t start = 0, stop = 0, step = 0;
            if (PySlice_Unpack(key, &start, &stop, &step) < 0) return nullptr;
            const CallGuard guard(*owner.document);
            // Plain arithmetic that runs no Python code. For list[1:10:2] on five items, stop is
            // cut to 5 and count is 2: items 1 and 3.
            const Py_ssize_t count = PySlice_AdjustIndices(sizeOf(owner.get(), kind), &start, &stop, step);
            py::list items(count);
            // The result is a plain Python list. PyList_SET_ITEM takes over the reference itemAt
            // returns; if an item throws midway, `items` frees those already placed.
            for (Py_ssize_t i = 0; i < count; ++i, start += step)
                PyList_SET_ITEM(items.ptr(), i, itemAt(owner, kind, static_cast<int>(start)));
            return items.release().ptr();
        }
        UTF8String section, id;
        // The kind is tested first, so a tuple used on a child or message list reaches the general
        // TypeError below and not propertyKey's own.
        if (kind == ListKind::Properties && propertyKey(key, section, id)) {
            const CallGuard guard(*owner.document);
            PyObject* found = findProperty(owner, id, section);
            if (found != Py_None) return found;
            Py_DECREF(found);
            // The key is wrapped in a tuple of one because Python spreads a bare tuple over the
            // exception's arguments; this way the KeyError carries the pair as its single
            // argument.
            PyErr_SetObject(PyExc_KeyError, py::make_tuple(py::handle(key)).ptr());
            return nullptr;
        }
        if (kind == ListKind::Properties && fromPython(key, id)) {
            const CallGuard guard(*owner.document);
            PyObject* found = findProperty(owner, id, std::nullopt);
            if (found != Py_None) return found;
            Py_DECREF(found);
            PyErr_SetObject(PyExc_KeyError, py::make_tuple(py::handle(key)).ptr());
            return nullptr;
        }
        PyErr_Format(PyExc_TypeError, "%s indices are integers or slices%s, not %s", Py_TYPE(self)->tp_name,
                     kind == ListKind::Properties ? " (or identifiers, or (section, identifier))" : "",
                     Py_TYPE(key)->tp_name);
        return nullptr;
    });
}

// Item `index` (from 0) for the sequence protocol, which reversed() uses.
PyObject* item(PyObject* self, Py_ssize_t index) {
    // The index arrives as a number, so no Python code has to run first and the document can be
    // held from the start, unlike in subscript.
    return call<PyObject*>(self, nullptr, [&] {
        const NodeHandle& owner = asList(self)->owner;
        const ListKind kind = asList(self)->kind;
        return itemAt(owner, kind, listIndex(index, sizeOf(owner.get(), kind), itemName(kind)));
    });
}

// Python uses this slot for both list[key] = value and del list[key]; for del, `value` is null. It
// returns 0 when done and -1 with an error set.
int assignSubscript(PyObject* self, PyObject* key, PyObject* value) {
    return guarded<int>(-1, [&] {
        const ListKind kind = asList(self)->kind;
        UTF8String section, id;
        if (kind == ListKind::Properties && propertyKey(key, section, id)) {
            // The value is converted before the call holds the node: a list's own code may run.
            std::optional<PropertyInput> input;
            if (value) input = propertyInputOf(value);
            const CallGuard guard(*asList(self)->owner.document);
            // A null input, from del, means that the properties are removed and nothing is put in
            // their place. Note the argument order: section before identifier, the reverse of
            // findProperty.
            replaceProperties(asList(self)->owner, section, id, input ? &*input : nullptr);
            return 0;
        }
        // Either function may be null when the library offers no removal; the tests below then
        // lead to the TypeError that says so.
        const auto [remove, removeRange] = listRemoval(kind);
        if (!value && removeRange && PySlice_Check(key)) {
            // The bounds' own __index__ runs before the call holds the node.
            Py_ssize_t start, stop, step;
            if (PySlice_Unpack(key, &start, &stop, &step) < 0) return -1;
            const CallGuard guard(*asList(self)->owner.document);
            const Py_ssize_t size = sizeOf(asList(self)->owner.get(), kind);
            const Py_ssize_t count = PySlice_AdjustIndices(size, &start, &stop, step);
            if (count == 0) return 0;
            // A backward run is turned round: del list[4:1:-1] on six items covers 4, 3 and 2, so
            // the removal starts at stop + 1 = 2 with a count of 3. For del list[::-1] the
            // adjusted stop is -1, and the run starts at 0.
            if (step == 1 || step == -1) {
                // One removal of the whole run: linear in the list, however long the run.
                removeRange(asList(self)->owner, step == 1 ? start : stop + 1, count);
                return 0;
            }
            // Every step-th item, from the last, so that the indexes still to visit stay in place.
            Py_ssize_t last = step > 0 ? start + (count - 1) * step : start;
            // Negating cannot overflow, because PySlice_Unpack keeps the step at or above
            // -PY_SSIZE_T_MAX. Example: del list[0:7:3] on seven items has count 3 and last = 0 +
            // 2 * 3 = 6, so 6, 3 and 0 are removed; del list[6::-3] starts at 6 and removes the
            // same.
            const Py_ssize_t stride = step > 0 ? step : -step;
            for (Py_ssize_t i = 0; i < count; ++i, last -= stride) remove(asList(self)->owner, last);
            return 0;
        }
        if (value || !remove || !PyIndex_Check(key)) {
            PyErr_Format(PyExc_TypeError, "%s supports only del list[index], del list[a:b]%s%s",
                         Py_TYPE(self)->tp_name,
                         kind == ListKind::Properties ? " and list[section, identifier] = value" : "",
                         remove ? "" : ", with a library that can remove");
            return -1;
        }
        const Py_ssize_t index = PyNumber_AsSsize_t(key, PyExc_IndexError);
        if (index == -1 && PyErr_Occurred()) return -1;
        const CallGuard guard(*asList(self)->owner.document);
        remove(asList(self)->owner, index);
        return 0;
    });
}

// An identifier that some property has, or one of the properties.
int containsProperty(PyObject* self, PyObject* item) {
    // Tries the key as a pair, then as an identifier, then as a property object; anything else is
    // simply not in the list. A property object is matched by address, so one of another node is
    // not found even if its texts are equal.
    return call<int>(self, -1, [&] {
        const tv::DesignTreeNode& node = asList(self)->owner.get();
        UTF8String section, id;
        if (propertyKey(item, section, id)) return node.findProperty(id, section) != nullptr ? 1 : 0;
        if (fromPython(item, id)) return node.findProperty(id) != nullptr ? 1 : 0;
        const PropertyHandle* handle = propertyHandle(item);
        if (!handle) return 0;
        for (int i = 0; i < node.numberOfProperties(); ++i)
            if (node.getProperty(i) == handle->address()) return 1;
        return 0;
    });
}

PyObject* find(PyObject* self, PyObject* args, PyObject* keywords) {
    static const char* names[] = {"id", "section", nullptr};
    PyObject* id = nullptr;
    PyObject* section = Py_None;
    // "U" accepts only a str for id, so the result of fromPython(id, …) needs no check below,
    // whereas section comes in as any object and is checked there. Both pointers are borrowed from
    // the call's arguments.
    if (!PyArg_ParseTupleAndKeywords(args, keywords, "U|O:find", const_cast<char**>(names), &id, &section))
        return nullptr;
    return call<PyObject*>(self, nullptr, [&]() -> PyObject* {
        UTF8String idText, sectionText;
        fromPython(id, idText);
        if (section != Py_None && !fromPython(section, sectionText)) {
            PyErr_SetString(PyExc_TypeError, "find: section is a str or None");
            return nullptr;
        }
        return findProperty(asList(self)->owner, idText,
                            section == Py_None ? std::nullopt : std::optional<UTF8String>(sectionText));
    });
}

PyObject* newIterator(const NodeHandle& owner, ListKind kind) {
    // Called for its check: a removed node raises here, before anything is allocated.
    owner.get();
    ListIteratorObject* object = PyObject_New(ListIteratorObject, &iteratorType);
    if (!object) throw py::error_already_set();
    // Placement new, because the memory is raw: an assignment would treat its bytes as an existing
    // handle.
    new (&object->owner) NodeHandle(owner);
    object->kind = kind;
    object->next = 0;
    return reinterpret_cast<PyObject*>(object);
}

PyObject* iterate(PyObject* self) {
    return call<PyObject*>(self, nullptr,
                           [&] { return newIterator(asList(self)->owner, asList(self)->kind); });
}

PyObject* repr(PyObject* self) {
    return call<PyObject*>(self, nullptr, [&] {
        return PyUnicode_FromFormat("<%s of %d>", Py_TYPE(self)->tp_name,
                                    sizeOf(asList(self)->owner.get(), asList(self)->kind));
    });
}

// The destructor is called by hand to match the placement new, and before the memory is freed. The
// type is static, so its instances hold no reference to it that would have to be dropped.
void deallocateList(PyObject* self) {
    asList(self)->owner.~NodeHandle();
    Py_TYPE(self)->tp_free(self);
}

// The list's next item; null without an error at its end. The count is read at each step, as for Python's
// lists.
PyObject* nextItem(PyObject* self) {
    auto* iterator = reinterpret_cast<ListIteratorObject*>(self);
    return guardedCall<PyObject*>(*iterator->owner.document, nullptr, [&]() -> PyObject* {
        // Removing an item already given shifts the rest: if item 0 is deleted after the first
        // step, the former item 1 moves to index 0 and is passed over, as `next` is already 1.
        if (iterator->next >= sizeOf(iterator->owner.get(), iterator->kind)) return nullptr;
        return itemAt(iterator->owner, iterator->kind, iterator->next++);
    });
}

void deallocateIterator(PyObject* self) {
    reinterpret_cast<ListIteratorObject*>(self)->owner.~NodeHandle();
    Py_TYPE(self)->tp_free(self);
}

// The cast through void (*)() keeps compilers from warning about the third parameter, which
// METH_KEYWORDS tells Python to pass. The type keeps a pointer to this table, so it has to be
// static; the null entry ends it.
PyMethodDef propertyListMethods[] = {
    {"find", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(find)), METH_VARARGS | METH_KEYWORDS,
     "find(id, section=None)\n--\n\nThe first property with identifier id, in section when given (in any "
     "section otherwise); None when there is none."},
    {nullptr, nullptr, 0, nullptr}};

// `name` must be a literal that starts with "tavrel.", since the type keeps the pointer and the
// prefix is cut off for the module's attribute. Slots that differ between the types are set by the
// caller beforehand.
void defineList(py::module_& module, PyTypeObject& type, const char* name, const char* doc) {
    // A zero-initialised static object starts with no references, where Python expects a type to
    // hold one to itself.
    Py_SET_REFCNT(reinterpret_cast<PyObject*>(&type), 1);
    type.tp_name = name;
    type.tp_basicsize = sizeof(NodeListObject);
    // Scripts cannot call the type, so objects come from newNodeList, which constructs the handle.
    // The sequence flag lets the lists match patterns such as case [first, *rest].
    type.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_SEQUENCE;
    type.tp_doc = doc;
    type.tp_dealloc = deallocateList;
    type.tp_repr = repr;
    type.tp_iter = iterate;
    type.tp_as_mapping = &listMapping;
    if (!type.tp_as_sequence) type.tp_as_sequence = &listSequence;
    // Creates tp_dict and fills inherited slots such as tp_free, so it comes after the slots are
    // set and before the dictionary is extended.
    if (PyType_Ready(&type) < 0) throw py::error_already_set();
    // Registered as a Sequence, and given its index and count: plain functions in the type's dictionary
    // are methods.
    py::object sequence = py::module_::import("collections.abc").attr("Sequence");
    for (const char* method : {"index", "count"})
        if (PyDict_SetItemString(type.tp_dict, method, sequence.attr(method).ptr()) < 0)
            throw py::error_already_set();
    // The dictionary was changed directly, so Python has to be told to drop what it cached about
    // the type's attributes.
    PyType_Modified(&type);
    py::handle object(reinterpret_cast<PyObject*>(&type));
    sequence.attr("register")(object);
    module.attr(name + std::string_view("tavrel.").size()) = object;
}

} // namespace

// Returns a new reference, which the caller must take over, and raises for a node that was
// removed.
PyObject* newNodeList(const NodeHandle& owner, ListKind kind) {
    owner.get();
    PyTypeObject* types[] = {&childListType, &propertyListType, &messageListType};
    NodeListObject* object = PyObject_New(NodeListObject, types[static_cast<int>(kind)]);
    if (!object) throw py::error_already_set();
    new (&object->owner) NodeHandle(owner);
    object->kind = kind;
    return reinterpret_cast<PyObject*>(object);
}

void defineNodeLists(py::module_& module) {
    listMapping.mp_length = length;
    listMapping.mp_subscript = subscript;
    listMapping.mp_ass_subscript = assignSubscript;
    listSequence.sq_length = length;
    listSequence.sq_item = item;
    // Copied once the shared slots are filled; a copy made earlier would lack the length and item
    // functions.
    propertySequence = listSequence;
    defineList(module, childListType, "tavrel.ChildList",
               "The children of a node, in creation order: a sequence read through the node at every use "
               "(len, indexes from the end, slices, iteration).");
    // Without this slot, `in` would compare each property with the operand, and an identifier
    // would not be looked up. Child lists leave it out, so there `in` goes through the items and
    // Node's __eq__ decides.
    propertySequence.sq_contains = containsProperty;
    propertyListType.tp_as_sequence = &propertySequence;
    propertyListType.tp_methods = propertyListMethods;
    defineList(
        module, propertyListType, "tavrel.PropertyList",
        "The properties of a node, attributes included, in insertion order: a sequence read through the "
        "node at every use, also looked up by identifier (list[\"revision\"], find, \"revision\" in "
        "list).");
    defineList(
        module, messageListType, "tavrel.MessageList",
        "The messages of a node, in the order of addition: a sequence of Message read through the node "
        "at every use.");

    // Prepared like the lists, but not added to the module: scripts get an iterator from iter() or
    // a for loop.
    Py_SET_REFCNT(reinterpret_cast<PyObject*>(&iteratorType), 1);
    iteratorType.tp_name = "tavrel._ListIterator";
    iteratorType.tp_basicsize = sizeof(ListIteratorObject);
    iteratorType.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION;
    iteratorType.tp_doc = "An iterator over a node's children, properties or messages.";
    iteratorType.tp_dealloc = deallocateIterator;
    // An iterator must answer itself to iter(), or a for loop could not continue one that was
    // already started.
    iteratorType.tp_iter = PyObject_SelfIter;
    iteratorType.tp_iternext = nextItem;
    if (PyType_Ready(&iteratorType) < 0) throw py::error_already_set();
}

} // namespace tavrel_python
