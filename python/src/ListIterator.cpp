// SPDX-License-Identifier: MIT
#include "ListIterator.h"

#include "Bindings.h"
#include "CallGuard.h"
#include "PropertyObject.h"

#include <new>

namespace tavrel_python {

namespace {

// The handle makes the iterator a shared owner of the document, so a walk can go on after Python
// has dropped the node it started from.
struct ListIteratorObject {
    PyObject_HEAD
    NodeHandle owner;
    ListKind kind;
    int next;
};

PyTypeObject iteratorType{}; // filled in by defineListIterator

ListIteratorObject* asIterator(PyObject* self) { return reinterpret_cast<ListIteratorObject*>(self); }

// The list's next item; null without an error at its end. The count is read at each step, as Python's lists
// do.
PyObject* nextItem(PyObject* self) {
    ListIteratorObject* iterator = asIterator(self);
    return guarded<PyObject*>(nullptr, [&]() -> PyObject* {
        // Checked at every step: if the owner is removed or its document becomes busy during a
        // loop, the next step raises instead of reading the tree.
        const tv::DesignTreeNode& node = iterator->owner.get();
        const int at = iterator->next;
        switch (iterator->kind) {
        case ListKind::Children:
            // Items appended during a loop are still visited. Removing item 0 after it was
            // returned moves the old item 1 to 0, and the walk goes on at 1, past it.
            if (at >= node.numberOfChildren()) return nullptr;
            ++iterator->next;
            return wrapNode(iterator->owner.document, node.getChild(at)).release().ptr();
        case ListKind::Properties:
            if (at >= node.numberOfProperties()) return nullptr;
            ++iterator->next;
            return newProperty(iterator->owner.document, node.getProperty(at));
        case ListKind::Messages:
            if (at >= node.numberOfMessages()) return nullptr;
            ++iterator->next;
            return messageAt(iterator->owner, at).release().ptr();
        }
        return nullptr;
    });
}

void deallocate(PyObject* self) {
    // tp_free releases only the memory, so the handle's share of the document has to be given up
    // by hand first.
    asIterator(self)->owner.~NodeHandle();
    Py_TYPE(self)->tp_free(self);
}

} // namespace

PyObject* newListIterator(const NodeHandle& owner, ListKind kind) {
    // Makes iter() itself raise for a removed node or a busy document, not the first step.
    owner.get();
    ListIteratorObject* object = PyObject_New(ListIteratorObject, &iteratorType);
    if (!object) throw py::error_already_set();
    // PyObject_New leaves this field unconstructed, so the handle is built in place; assigning to
    // it would treat raw memory as an existing shared_ptr.
    new (&object->owner) NodeHandle(owner);
    object->kind = kind;
    object->next = 0;
    return reinterpret_cast<PyObject*>(object);
}

void defineListIterator() {
    // The type object starts zeroed, and a static type needs a reference count of one.
    Py_SET_REFCNT(reinterpret_cast<PyObject*>(&iteratorType), 1);
    iteratorType.tp_name = "tavrel._ListIterator";
    iteratorType.tp_basicsize = sizeof(ListIteratorObject);
    iteratorType.tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION;
    iteratorType.tp_doc = "An iterator over a node's children, properties or messages.";
    iteratorType.tp_dealloc = deallocate;
    iteratorType.tp_iter = PyObject_SelfIter;
    iteratorType.tp_iternext = nextItem;
    // Must have succeeded before newListIterator makes its first object.
    if (PyType_Ready(&iteratorType) < 0) throw py::error_already_set();
}

} // namespace tavrel_python
