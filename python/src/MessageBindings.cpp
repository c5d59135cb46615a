// SPDX-License-Identifier: MIT
// A node's messages: a sequence of Message named tuples, and add_message.

#include "Bindings.h"
#include "ListIterator.h"
#include "ModuleTypes.h"

namespace tavrel_python {

py::object messageAt(const NodeHandle& owner, int index) {
    tv::DesignTreeNode::MessageType type = tv::DesignTreeNode::Info;
    UTF8String text, code, argument1, argument2;
    owner.get().getMessage(index, type, text, code, argument1, argument2);
    const ModuleTypes& types = moduleTypes();
    return py::reinterpret_borrow<py::object>(types.message)(types.messageType.of(type), toPython(text),
                                                             toPython(code), toPython(argument1),
                                                             toPython(argument2));
}

void bindMessages(py::module_& module) {
    py::class_<MessageList> list(module, "MessageList",
                                 "The messages of a node, in the order of addition: a sequence of Message read "
                                 "through the node at every use.");
    list.def("__len__", [](const MessageList& l) { return l.owner.get().numberOfMessages(); })
        .def(
            "__getitem__",
            [](const MessageList& l, Py_ssize_t index) {
                return messageAt(l.owner, listIndex(index, l.owner.get().numberOfMessages(), "message"));
            },
            py::arg("index"))
        .def(
            "__getitem__",
            [](const MessageList& l, const py::slice& slice) {
                std::size_t start = 0, stop = 0, step = 0, length = 0;
                if (!slice.compute(static_cast<std::size_t>(l.owner.get().numberOfMessages()), &start, &stop,
                                   &step, &length))
                    throw py::error_already_set();
                py::list result;
                for (std::size_t i = 0; i < length; ++i, start += step)
                    result.append(messageAt(l.owner, static_cast<int>(start)));
                return result;
            },
            py::arg("slice"))
        .def("__iter__",
             [](const MessageList& l) {
                 return py::reinterpret_steal<py::object>(newListIterator(l.owner, ListKind::Messages));
             })
        .def("__repr__", [](const MessageList& l) {
            return "<tavrel.MessageList of " + std::to_string(l.owner.get().numberOfMessages()) + ">";
        });
    py::module_::import("collections.abc").attr("Sequence").attr("register")(list);

    py::class_<NodeHandle> node = py::reinterpret_borrow<py::class_<NodeHandle>>(module.attr("Node"));
    node.def_property_readonly(
            "messages", [](const NodeHandle& h) {
                h.get();
                return MessageList{h};
            }, "The messages, a MessageList.")
        .def(
            "add_message",
            [](const NodeHandle& h, int type, const UTF8String& text, const UTF8String& code,
               const UTF8String& argument1, const UTF8String& argument2) {
                h.get().addMessage(static_cast<tv::DesignTreeNode::MessageType>(type), text, code, argument1,
                                   argument2);
            },
            py::arg("type"), py::arg("text"), py::arg("code") = "", py::arg("argument1") = "",
            py::arg("argument2") = "",
            "Appends a message of MessageType type; empty texts stand for absent parts.");
}

} // namespace tavrel_python
