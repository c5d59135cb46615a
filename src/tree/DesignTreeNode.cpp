// SPDX-License-Identifier: MIT
#include <tavrel/DesignTreeNode.h>

#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"

namespace veltrane::tessary::tavrel {

// Gives callers one node interface and leaves the work to an implementation object that the node
// owns. Children, properties and messages are made and found by calls passed straight on, while
// name, GUID, status and similar values are attributes read and written by key. A getter and its
// setter meet only in that key and in the kind of attribute they use, so both have to change
// together. Nothing is cached here, so each read asks the implementation again.
DesignTreeNode::DesignTreeNode(DesignTreeNodeImp* imp) : imp(imp) {}
// The implementation goes with the node: the pointer given to the constructor must come from new
// and belong to no other node.
DesignTreeNode::~DesignTreeNode() { delete imp; }

// The type is a plain field of the implementation, not an attribute, and no method here sets it.
DesignTreeNode::DesignTreeNodeType DesignTreeNode::getType() const { return imp->type; }
// The lookup's answer is dropped for the name and the GUID, so the call itself does not tell
// whether one was found; getStatus and its like return that answer.
void DesignTreeNode::getName(UTF8String& name) const { imp->getStringAttribute(keys::name, name); }
void DesignTreeNode::getGUID(UTF8String& guid) const { imp->getStringAttribute(keys::guid, guid); }

// Narrowed to int to match the index that getChild takes.
int DesignTreeNode::numberOfChildren() const { return static_cast<int>(imp->children.size()); }
// The index is passed on as given, with no range check at this level.
DesignTreeNode* DesignTreeNode::getChild(int index) const { return imp->getChild(index); }
DesignTreeFolderNode* DesignTreeNode::createFolderNode(const UTF8String& name) {
    return imp->createFolderNode(name);
}
DesignTreeResourceNode* DesignTreeNode::createResourceNode() { return imp->createResourceNode(); }
DesignTreeGeometry2dNode* DesignTreeNode::createGeometry2dNode(const UTF8String& name) {
    return imp->createGeometry2dNode(name);
}
DesignTreeGeometry3dNode* DesignTreeNode::createGeometry3dNode(const UTF8String& name) {
    return imp->createGeometry3dNode(name);
}
DesignTreeView2dNode* DesignTreeNode::createView2dNode(const UTF8String& name) {
    return imp->createView2dNode(name);
}
DesignTreeView3dNode* DesignTreeNode::createView3dNode(const UTF8String& name) {
    return imp->createView3dNode(name);
}

int DesignTreeNode::numberOfProperties() const { return static_cast<int>(imp->properties.size()); }
Property* DesignTreeNode::getProperty(int index) const { return imp->getProperty(index); }
// The id comes first and the section last in each of these calls, with the value between them; the
// array and null forms take no value.
StringProperty* DesignTreeNode::createStringProperty(const UTF8String& id, const UTF8String& value,
                                                     const UTF8String& section) {
    return imp->createStringProperty(id, value, section);
}
NumberProperty* DesignTreeNode::createNumberProperty(const UTF8String& id, double value,
                                                     const UTF8String& section) {
    return imp->createNumberProperty(id, value, section);
}
BooleanProperty* DesignTreeNode::createBooleanProperty(const UTF8String& id, bool value,
                                                       const UTF8String& section) {
    return imp->createBooleanProperty(id, value, section);
}
StringProperty* DesignTreeNode::createStringPropertyArray(const UTF8String& id, const UTF8String& section) {
    return imp->createStringPropertyArray(id, section);
}
NumberProperty* DesignTreeNode::createNumberPropertyArray(const UTF8String& id, const UTF8String& section) {
    return imp->createNumberPropertyArray(id, section);
}
BooleanProperty* DesignTreeNode::createBooleanPropertyArray(const UTF8String& id, const UTF8String& section) {
    return imp->createBooleanPropertyArray(id, section);
}
NullProperty* DesignTreeNode::createNullProperty(const UTF8String& id, const UTF8String& section) {
    return imp->createNullProperty(id, section);
}

// Text comes before code, and getMessage hands the parts back in the same order. All four are
// strings, so the compiler would not notice two of them swapped.
void DesignTreeNode::addMessage(MessageType type, const UTF8String& text, const UTF8String& code,
                                const UTF8String& argument1, const UTF8String& argument2) {
    imp->addMessage(type, text, code, argument1, argument2);
}
bool DesignTreeNode::getMessage(int index, MessageType& type, UTF8String& text, UTF8String& code,
                                UTF8String& argument1, UTF8String& argument2) const {
    return imp->getMessage(index, type, text, code, argument1, argument2);
}
int DesignTreeNode::numberOfMessages() const { return imp->numberOfMessages(); }

bool DesignTreeNode::getStatus(UTF8String& value) const {
    return imp->getStringAttribute(keys::status, value);
}
void DesignTreeNode::setStatus(const UTF8String& value) { imp->setStringAttribute(keys::status, value); }
bool DesignTreeNode::getProgress(UTF8String& value) const {
    return imp->getStringAttribute(keys::progress, value);
}
void DesignTreeNode::setProgress(const UTF8String& value) { imp->setStringAttribute(keys::progress, value); }
bool DesignTreeNode::getChannel(UTF8String& value) const {
    return imp->getStringAttribute(keys::channel, value);
}
void DesignTreeNode::setChannel(const UTF8String& value) { imp->setStringAttribute(keys::channel, value); }
// The order uses the integer calls and the flags below use the boolean ones; a getter moved to
// another kind might not read what its setter wrote.
bool DesignTreeNode::getOrder(int& value) const { return imp->getIntegerAttribute(keys::order, value); }
void DesignTreeNode::setOrder(int value) { imp->setIntegerAttribute(keys::order, value); }
bool DesignTreeNode::getHasThumbnail(bool& value) const {
    return imp->getBooleanAttribute(keys::hasThumbnail, value);
}
bool DesignTreeNode::getUseAsDefault(bool& value) const {
    return imp->getBooleanAttribute(keys::useAsDefault, value);
}
void DesignTreeNode::setUseAsDefault(bool value) { imp->setBooleanAttribute(keys::useAsDefault, value); }
// Writes the key that getGUID reads.
void DesignTreeNode::setGUID(const UTF8String& value) { imp->setStringAttribute(keys::guid, value); }

} // namespace veltrane::tessary::tavrel
