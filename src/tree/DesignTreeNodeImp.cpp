// SPDX-License-Identifier: MIT
#include "tree/DesignTreeNodeImp.h"

#include "platform/GuidSource.h"
#include "platform/MemoryPages.h"
#include "tree/FormatKeys.h"
#include "tree/PropertyImpl.h"
#include "tree/TreeIndex.h"

#include <tavrel/DesignTreeFolderNode.h>
#include <tavrel/DesignTreeGeometry2dNode.h>
#include <tavrel/DesignTreeGeometry3dNode.h>
#include <tavrel/DesignTreeResourceNode.h>
#include <tavrel/DesignTreeView2dNode.h>
#include <tavrel/DesignTreeView3dNode.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace veltrane::tessary::tavrel {

const UTF8String& DesignTreeNodeImp::internalSection() {
    // A local static is built on the first call, and the language builds it once even when several
    // threads arrive together. Later calls return the same object, so callers may keep the
    // reference.
    static const UTF8String internal(Property::sInternal);
    return internal;
}

DesignTreeNodeImp::DesignTreeNodeImp(Type type, const UTF8String& name, BlockArena* treeArena,
                                     const UTF8String* guid)
    : type(type), ownsArena(!treeArena), arena(treeArena ? treeArena : new BlockArena) {
    try {
        const UTF8String& internal = internalSection();
        // Room for the internal properties made here and no more: most nodes of a large tree are small,
        // and one that gets more regrows once (the reader sizes it from its members).
        const keys::KindWords& words = keys::kindWords[type];
        const bool hasRole = words.role != nullptr;
        properties.reserve(*arena, 3 + (type == DesignTreeNode::Design ? 2 : 0) + (hasRole ? 1 : 0));
        if (type == DesignTreeNode::Design)
            createStringProperty(keys::version, keys::formatVersion, internal);
        createStringProperty(keys::type, words.type, internal);
        if (hasRole) createStringProperty(keys::role, words.role, internal);
        createStringProperty(keys::name, name, internal);
        createStringProperty(keys::guid, guid ? *guid : createGUID(), internal);
    } catch (...) {
        release();
        throw;
    }
}

namespace {
// The memory a node and its properties usually take, from its implementation in front of its handle.
void prefetchAround(const DesignTreeNode* node) {
    // The range starts before the handle because the implementation lies there. It is computed on
    // integers, since both ends may fall outside the block of this node, where pointer arithmetic
    // is not defined.
    const auto at = reinterpret_cast<std::uintptr_t>(node);
    prefetchRange(at - 128, at + 2048);
}
} // namespace

DesignTreeNodeImp::~DesignTreeNodeImp() {
    // Only a root walks the tree. The loop below runs this same destructor for every descendant,
    // and a descendant that walked its own children as well would destroy them a second time.
    if (ownsArena) {
        // Depth first through a work list threaded through the nodes themselves, in the field that held
        // their arena (which the root still has): no depth of tree recurses or needs memory. Children are
        // pushed last first, so that nodes are taken in the order they were made: the order of their memory.
        DesignTreeNode* pending = nullptr;
        auto push = [&pending](const ArenaList<DesignTreeNode*>& nodes) {
            // The index counts down from the last item to 0, and an empty list does nothing. With
            // children A, B and C the pushes are C, B, A, which leaves A at the head, then B, then
            // C.
            for (std::size_t i = nodes.size(); i-- > 0;) {
                nodes[i]->imp->nextToDestroy = pending;
                pending = nodes[i];
            }
        };
        push(children);
        while (pending) {
            DesignTreeNode* node = pending;
            // The link is stored inside the node, so it must be read before the node is destroyed.
            pending = node->imp->nextToDestroy;
            // A node's properties follow it in the arena: the next node's are asked for while this one goes.
            if (pending) prefetchAround(pending);
            // The children are pushed while the node's list still exists, and they land in front
            // of its waiting siblings. If A has one child A1 and B and C are waiting, the list
            // becomes A1, B, C.
            push(node->imp->children);
            destroyNode(node);
        }
    }
    release();
}

// Shared by the destructor and by the constructor's failure path, so it must cope with a node that
// has only some of its properties.
void DesignTreeNodeImp::release() noexcept {
    for (Property* property : properties) destroyProperty(property);
    // A node inside a tree stops here, because its memory belongs to the root's arena and goes
    // with it.
    if (!ownsArena) return;
    // This node's own lists live in the arena too: their items end before it goes.
    properties.reset();
    children.reset();
    messages.reset();
    // This must stay last: the properties, the lists and all descendants of the root lie in this
    // memory.
    delete arena;
}

void DesignTreeNodeImp::destroyNode(DesignTreeNode* node) {
    // The pointer is kept in a local because the handle's own copy is cleared next, and the
    // implementation still has to be ended after the handle.
    DesignTreeNodeImp* imp = node->imp;
    // The handle must not delete an implementation it does not own on its own; the arena keeps the memory.
    node->imp = nullptr;
    node->~DesignTreeNode();
    // Both objects were built in place in an arena block, so their destructors are called by hand
    // and nothing is deleted. This one is virtual and so also runs for the derived node kind.
    imp->~DesignTreeNodeImp();
}

void DesignTreeNodeImp::reserve(std::size_t moreProperties, std::size_t moreChildren,
                                std::size_t moreMessages) {
    // The arguments count additions, not totals: with 4 properties present and 10 more announced,
    // room for 14 is asked for.
    properties.reserve(*arena, properties.size() + moreProperties);
    children.reserve(*arena, children.size() + moreChildren);
    messages.reserve(*arena, messages.size() + moreMessages);
}

namespace {

// Maps a property handle to the implementation built for it in findOrCreate. The general template
// has no body, so a handle type without an entry does not compile.
template <typename Handle> struct ImplOf;
template <> struct ImplOf<StringProperty> { using type = StringPropertyImpl; };
template <> struct ImplOf<NumberProperty> { using type = NumberPropertyImpl; };
template <> struct ImplOf<BooleanProperty> { using type = BooleanPropertyImpl; };
template <> struct ImplOf<NullProperty> { using type = NullPropertyImpl; };

// A property's implementation and its handle share one block of the tree's arena, the handle right behind
// the implementation.
template <typename Impl> constexpr std::size_t handleOffset() {
    // Rounds the implementation's size up to the next multiple of the handle's alignment. With a
    // size of 52 and an alignment of 8 this is (52 + 7) / 8 * 8 = 56; a size of 56 stays 56.
    return (sizeof(Impl) + alignof(Property) - 1) / alignof(Property) * alignof(Property);
}

} // namespace

template <typename Handle>
Handle* DesignTreeNodeImp::findOrCreate(const UTF8String& id, const UTF8String& section) {
    Property* found = propertyInSection(id, section);
    if (found && found->imp->type == Handle::getType()) return static_cast<Handle*>(found);
    using Impl = typename ImplOf<Handle>::type;
    static_assert(alignof(Impl) <= BlockArena::alignment && alignof(Handle) == alignof(Property));
    if (properties.size() == properties.capacity())
        properties.reserve(*arena, properties.empty() ? 8 : properties.size() * 2);
    if (index.built() || properties.size() + 1 >= PropertyIndex::threshold)
        index.reserve(*arena, properties.data(), properties.slots(), properties.size() + 1);
    void* block = arena->allocate(handleOffset<Impl>() + sizeof(Handle));
    // On failure the block stays unused in the arena.
    Impl* imp = new (block) Impl(id, arena->intern(section));
    Handle* handle = new (static_cast<char*>(block) + handleOffset<Impl>()) Handle(imp);
    properties.push_back(*arena, handle); // cannot throw: room was reserved
    if (index.built())
        index.add(properties.data(), static_cast<std::uint32_t>(properties.slots() - 1));
    else
        index.note(id);
    // A first "guid" property again, after a removal, gives the node its GUID.
    if (arena->index && id == keys::guid) arena->index->guidMayChange(*this);
    return handle;
}

void DesignTreeNodeImp::destroyProperty(Property* property) {
    // The handle's destructor does nothing, so its life simply ends with the arena's memory; only the
    // implementation holds texts to release.
    property->imp->destroy();
}

// The four typed lookups share one rule: a first match of another kind gives null, and the search
// does not go on to later properties.
StringProperty* DesignTreeNodeImp::findStringProperty(const UTF8String& id) const {
    return find<StringProperty>(id);
}
NumberProperty* DesignTreeNodeImp::findNumberProperty(const UTF8String& id) const {
    return find<NumberProperty>(id);
}
BooleanProperty* DesignTreeNodeImp::findBooleanProperty(const UTF8String& id) const {
    return find<BooleanProperty>(id);
}
NullProperty* DesignTreeNodeImp::findNullProperty(const UTF8String& id) const {
    return find<NullProperty>(id);
}

StringProperty* DesignTreeNodeImp::createStringProperty(const UTF8String& id, const UTF8String& value,
                                                        const UTF8String& section) {
    // The property is found or made first and then given its value, so a repeated create with the
    // same identifier and kind works as an update. The number and boolean forms do the same.
    StringProperty* property = findOrCreate<StringProperty>(id, section);
    property->setValue(value);
    return property;
}
NumberProperty* DesignTreeNodeImp::createNumberProperty(const UTF8String& id, double value,
                                                        const UTF8String& section) {
    NumberProperty* property = findOrCreate<NumberProperty>(id, section);
    property->setValue(value);
    return property;
}
BooleanProperty* DesignTreeNodeImp::createBooleanProperty(const UTF8String& id, bool value,
                                                          const UTF8String& section) {
    BooleanProperty* property = findOrCreate<BooleanProperty>(id, section);
    property->setValue(value);
    return property;
}
// The array forms set no value: the caller adds the values to the property returned. One that
// already existed comes back with its contents.
StringProperty* DesignTreeNodeImp::createStringPropertyArray(const UTF8String& id,
                                                             const UTF8String& section) {
    return findOrCreate<StringProperty>(id, section);
}
NumberProperty* DesignTreeNodeImp::createNumberPropertyArray(const UTF8String& id,
                                                             const UTF8String& section) {
    return findOrCreate<NumberProperty>(id, section);
}
BooleanProperty* DesignTreeNodeImp::createBooleanPropertyArray(const UTF8String& id,
                                                               const UTF8String& section) {
    return findOrCreate<BooleanProperty>(id, section);
}
NullProperty* DesignTreeNodeImp::createNullProperty(const UTF8String& id, const UTF8String& section) {
    return findOrCreate<NullProperty>(id, section);
}

// A child's implementation and its handle share one block of the tree's arena, like a property's.
template <typename Handle>
Handle* DesignTreeNodeImp::appendChild(Type kind, const UTF8String& name, const UTF8String* guid) {
    static_assert(alignof(DesignTreeNodeImp) <= BlockArena::alignment &&
                  alignof(Handle) == alignof(DesignTreeNode));
    if (children.size() == children.capacity())
        children.reserve(*arena, children.empty() ? 4 : children.size() * 2);
    constexpr std::size_t offset =
        (sizeof(DesignTreeNodeImp) + alignof(Handle) - 1) / alignof(Handle) * alignof(Handle);
    void* block = arena->allocate(offset + sizeof(Handle));
    // On failure the block stays unused in the arena.
    DesignTreeNodeImp* imp = new (block) DesignTreeNodeImp(kind, name, arena, guid);
    Handle* handle = new (static_cast<char*>(block) + offset) Handle(imp);
    children.push_back(*arena, handle); // cannot throw: room was reserved
    if (arena->index) arena->index->childAppended(*this, handle);
    return handle;
}

// The cast holds because createChild builds exactly this handle type for this kind. The null GUID
// makes the constructor create a new one. The other create functions below rely on the same two
// points.
DesignTreeFolderNode* DesignTreeNodeImp::createFolderNode(const UTF8String& name) {
    return static_cast<DesignTreeFolderNode*>(createChild(DesignTreeNode::Folder, name, nullptr));
}
DesignTreeResourceNode* DesignTreeNodeImp::createResourceNode() {
    return static_cast<DesignTreeResourceNode*>(createChild(DesignTreeNode::Resource, UTF8String(), nullptr));
}
DesignTreeGeometry2dNode* DesignTreeNodeImp::createGeometry2dNode(const UTF8String& name) {
    return static_cast<DesignTreeGeometry2dNode*>(createChild(DesignTreeNode::Geometry2d, name, nullptr));
}
DesignTreeGeometry3dNode* DesignTreeNodeImp::createGeometry3dNode(const UTF8String& name) {
    return static_cast<DesignTreeGeometry3dNode*>(createChild(DesignTreeNode::Geometry3d, name, nullptr));
}
DesignTreeView2dNode* DesignTreeNodeImp::createView2dNode(const UTF8String& name) {
    return static_cast<DesignTreeView2dNode*>(createChild(DesignTreeNode::View2d, name, nullptr));
}
DesignTreeView3dNode* DesignTreeNodeImp::createView3dNode(const UTF8String& name) {
    return static_cast<DesignTreeView3dNode*>(createChild(DesignTreeNode::View3d, name, nullptr));
}

DesignTreeNode* DesignTreeNodeImp::createChild(Type kind, const UTF8String& name, const UTF8String* guid) {
    switch (kind) {
    case DesignTreeNode::Folder:
        return appendChild<DesignTreeFolderNode>(kind, name, guid);
    case DesignTreeNode::Resource:
        // Made with the empty name, as createResourceNode makes it.
        return appendChild<DesignTreeResourceNode>(kind, UTF8String(), guid);
    case DesignTreeNode::Geometry2d:
        return appendChild<DesignTreeGeometry2dNode>(kind, name, guid);
    case DesignTreeNode::Geometry3d:
        return appendChild<DesignTreeGeometry3dNode>(kind, name, guid);
    case DesignTreeNode::View2d:
        return appendChild<DesignTreeView2dNode>(kind, name, guid);
    case DesignTreeNode::View3d:
        return appendChild<DesignTreeView3dNode>(kind, name, guid);
    default:
        return nullptr;
    }
}

DesignTreeNode* DesignTreeNodeImp::getChild(int index) const {
    // Valid indexes run from 0 to one less than the size, so an empty list gives null for every
    // index.
    if (index < 0 || static_cast<std::size_t>(index) >= children.size()) return nullptr;
    return children[static_cast<std::size_t>(index)];
}
// Counts through the properties of all sections together, in list order, with the same bounds as
// getChild.
Property* DesignTreeNodeImp::getProperty(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= properties.size()) return nullptr;
    return properties[static_cast<std::size_t>(index)];
}

void DesignTreeNodeImp::addMessage(DesignTreeNode::MessageType type, const UTF8String& text,
                                   const UTF8String& code, const UTF8String& argument1,
                                   const UTF8String& argument2) {
    // Messages are stored by value in the list, with no handle of their own, which is why
    // getMessage copies the parts out one by one.
    messages.push_back(*arena, DesignTreeMessage{type, text, code, argument1, argument2});
}

bool DesignTreeNodeImp::getMessage(int index, DesignTreeNode::MessageType& type, UTF8String& text,
                                   UTF8String& code, UTF8String& argument1, UTF8String& argument2) const {
    // The bounds are checked before any output is written, so on false all five arguments keep
    // their values.
    if (index < 0 || static_cast<std::size_t>(index) >= messages.size()) return false;
    const DesignTreeMessage& message = messages[static_cast<std::size_t>(index)];
    type = message.type;
    text = message.text;
    code = message.code;
    argument1 = message.argument1;
    argument2 = message.argument2;
    return true;
}

} // namespace veltrane::tessary::tavrel
