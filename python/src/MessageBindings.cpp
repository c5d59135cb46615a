// SPDX-License-Identifier: MIT
// A node's messages: Message named tuples, and add_message.

#include "Bindings.h"
#include "HandleClass.h"
#include "ModuleTypes.h"
#include "NodeLists.h"

namespace tavrel_python {

// Carries a node's messages between the library and Python. Both directions go through a handle's
// get(), so the caller must hold the document; bindCall arranges that for the functions bound
// here, while messageAt leaves it to its own caller and passes the index on unchecked. The Message
// class and the Node class must exist before either is used, which the order of calls in the
// module's initialisation ensures.
py::object messageAt(const NodeHandle& owner, int index) {
    tv::DesignTreeNode::MessageType type = tv::DesignTreeNode::Info;
    UTF8String text, code, argument1, argument2;
    owner.get().getMessage(index, type, text, code, argument1, argument2);
    const ModuleTypes& types = moduleTypes();
    // EnumType::of answers a plain int for a type outside the enum, so a message with such a type
    // can still be read. The arguments follow the field order given to makeNamedTuple.
    return py::reinterpret_borrow<py::object>(types.message)(
        types.messageType.of(type), toPython(text), toPython(code), toPython(argument1), toPython(argument2));
}

void bindMessages(py::module_& module) {
    auto node = HandleClass<NodeHandle>::of(module, "Node");
    node.def_property_readonly(
            "messages",
            [](const NodeHandle& h) {
                return py::reinterpret_steal<py::object>(newNodeList(h, ListKind::Messages));
            },
            "The messages, a MessageList.")
        .def(
            "add_message",
            [](const NodeHandle& h, int type, const UTF8String& text, const UTF8String& code,
               const UTF8String& argument1, const UTF8String& argument2) {
                // The library keeps any number, but a document holds only these three: refused now, not
                // lost at the save.
                if (!tv::DocumentFormat::messageTypeWord(static_cast<tv::DesignTreeNode::MessageType>(type)))
                    throw py::value_error(
                        "add_message: type is a MessageType (INFO, WARNING or ERROR), not " +
                        std::to_string(type) + ", which a document cannot hold");
                // A refused type has thrown by now, so the node is unchanged.
                h.get().addMessage(static_cast<tv::DesignTreeNode::MessageType>(type), text, code, argument1,
                                   argument2);
            },
            py::arg("type"), py::arg("text"), py::arg("code") = "", py::arg("argument1") = "",
            py::arg("argument2") = "",
            "Appends a message of MessageType type (ValueError for another number, which a saved document "
            "cannot hold); empty texts stand for absent parts.");
}

} // namespace tavrel_python
