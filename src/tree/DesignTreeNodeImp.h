// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/DesignTreeNode.h>
#include <tavrel/ICameraDefinition.h>
#include <tavrel/Package.h>

#include "tree/ArenaList.h"
#include "tree/BlockArena.h"
#include "tree/PropertyImpl.h"
#include "tree/PropertyIndex.h"

#include <cstdint>
#include <string_view>

struct cJSON;

namespace veltrane::tessary::tavrel {

class ChildListReader;
class ParallelRead;
class PropertyImpl;
struct ReadTrail;

// One diagnostic message; empty texts stand for absent parts.
struct DesignTreeMessage {
    DesignTreeNode::MessageType type;
    UTF8String text;
    UTF8String code;
    UTF8String argument1;
    UTF8String argument2;
};

// Every backslash replaced by a slash, nothing else changed.
UTF8String withSlashes(const UTF8String& path);
// The URN DesignTreeResourceNode::setBubbleURN stores for `path`.
UTF8String bubbleURN(const UTF8String& path);

class DesignTreeNodeImp {
public:
    using Type = DesignTreeNode::DesignTreeNodeType;

    // A node of the tree whose arena is `arena`, or with no arena the root of a tree of its own. Its GUID is
    // `guid` when given (a node read from a document that names its own), or a new one.
    DesignTreeNodeImp(Type type, const UTF8String& name, BlockArena* arena = nullptr,
                      const UTF8String* guid = nullptr);
    DesignTreeNodeImp(const DesignTreeNodeImp&) = delete;
    DesignTreeNodeImp& operator=(const DesignTreeNodeImp&) = delete;
    // A root destroys every node of its tree; any other node only its own content.
    virtual ~DesignTreeNodeImp();

    static DesignTreeNodeImp* of(const DesignTreeNode* node) { return node->imp; }
    // Property::sInternal as a text, made once.
    static const UTF8String& internalSection();
    static PropertyImpl* of(const Property* property) { return property->imp; }

    // The first property with `id` in any section, of any kind; null when there is none. Every lookup by
    // identifier goes through it: a scan of a short list, the index on a long one.
    Property* firstProperty(const UTF8String& id) const;
    // The property the find-or-create rule takes for `id` in `section`: the first with both, of any kind;
    // null when there is none. A key of the user's in one section never finds another section's, nor an
    // attribute.
    Property* propertyInSection(const UTF8String& id, const UTF8String& section) const;
    // The property an attribute getter reads for `key`: the first in the section "internal"; where the node
    // has none, the first with `key` in any section, so that a document that keeps an attribute in a user
    // section reads as before.
    Property* attributeProperty(const UTF8String& key) const;
    // The same, if it has the kind sought.
    template <typename Handle> Handle* findAttribute(const UTF8String& key) const;
    // Typed lookup: the first property with `id` in any section, if it has the kind sought.
    StringProperty* findStringProperty(const UTF8String& id) const;
    NumberProperty* findNumberProperty(const UTF8String& id) const;
    BooleanProperty* findBooleanProperty(const UTF8String& id) const;
    NullProperty* findNullProperty(const UTF8String& id) const;

    // Lookups that change nothing (src/tree/DesignTreeNodeLookup.cpp): scans of short lists, the tree's
    // TreeIndex for long ones and for GUIDs.
    const Property* findPropertyInSection(const UTF8String& id, const UTF8String& section) const;
    bool getStringValue(const UTF8String& id, UTF8String& value) const;
    bool getNumberValue(const UTF8String& id, double& value) const;
    bool getBooleanValue(const UTF8String& id, bool& value) const;
    DesignTreeNode* findNodeByGUID(const UTF8String& guid) const;

    // Find-or-create: the first property with `id` in `section` if it has the kind, or a new one appended in
    // `section`.
    StringProperty* createStringProperty(const UTF8String& id, const UTF8String& value,
                                         const UTF8String& section);
    NumberProperty* createNumberProperty(const UTF8String& id, double value, const UTF8String& section);
    BooleanProperty* createBooleanProperty(const UTF8String& id, bool value, const UTF8String& section);
    StringProperty* createStringPropertyArray(const UTF8String& id, const UTF8String& section);
    NumberProperty* createNumberPropertyArray(const UTF8String& id, const UTF8String& section);
    BooleanProperty* createBooleanPropertyArray(const UTF8String& id, const UTF8String& section);
    NullProperty* createNullProperty(const UTF8String& id, const UTF8String& section);

    DesignTreeFolderNode* createFolderNode(const UTF8String& name);
    DesignTreeResourceNode* createResourceNode();
    DesignTreeGeometry2dNode* createGeometry2dNode(const UTF8String& name);
    DesignTreeGeometry3dNode* createGeometry3dNode(const UTF8String& name);
    DesignTreeView2dNode* createView2dNode(const UTF8String& name);
    DesignTreeView3dNode* createView3dNode(const UTF8String& name);
    // A child of `kind` (a child kind, not Design), as its create function makes it, with the GUID `guid`
    // when given.
    DesignTreeNode* createChild(Type kind, const UTF8String& name, const UTF8String* guid);

    DesignTreeNode* getChild(int index) const;
    std::size_t childCount() const { return children.size(); }
    Property* getProperty(int index) const;

    void addMessage(DesignTreeNode::MessageType type, const UTF8String& text, const UTF8String& code,
                    const UTF8String& argument1, const UTF8String& argument2);
    // Removal (src/tree/DesignTreeNodeRemoval.cpp): false, changing nothing, outside the list.
    bool removeChild(int index);
    bool removeProperty(int index);
    bool removeMessage(int index);
    // The same for `count` items from `first` on, in one pass over the list.
    bool removeChildren(int first, int count);
    bool removeMessages(int first, int count);
    bool getMessage(int index, DesignTreeNode::MessageType& type, UTF8String& text, UTF8String& code,
                    UTF8String& argument1, UTF8String& argument2) const;
    int numberOfMessages() const { return static_cast<int>(messages.size()); }
    // Gives the memory the tree's arena holds unused back to the system (after reading a document).
    void giveBackUnused() noexcept { arena->giveBackUnused(); }
    // Room for more properties, children and messages, so that the lists grow once.
    void reserve(std::size_t moreProperties, std::size_t moreChildren, std::size_t moreMessages);

    // The attribute shapes: one internal property under a fixed key (tree/FormatKeys.h). Every attribute
    // accessor of the handles is one call of its shape with its key; set… replaces the single value, add…
    // appends the values. The key comes as a view so that its length is known where the key is named.
    bool getStringAttribute(std::string_view key, UTF8String& value) const;
    void setStringAttribute(std::string_view key, const UTF8String& value);
    bool getIntegerAttribute(std::string_view key, int& value) const;
    void setIntegerAttribute(std::string_view key, int value);
    bool getInteger64Attribute(std::string_view key, std::int64_t& value) const;
    void setInteger64Attribute(std::string_view key, std::int64_t value);
    bool getBooleanAttribute(std::string_view key, bool& value) const;
    void setBooleanAttribute(std::string_view key, bool value);
    bool getIntegerPairAttribute(std::string_view key, int& value0, int& value1) const;
    void addIntegerPairAttribute(std::string_view key, int value0, int value1);
    bool getFourNumberAttribute(std::string_view key, double& value0, double& value1, double& value2,
                                double& value3) const;
    void addFourNumberAttribute(std::string_view key, double value0, double value1, double value2,
                                double value3);
    bool getCameraAttribute(std::string_view key, package::ICameraDefinition& camera) const;
    void addCameraAttribute(std::string_view key, const package::ICameraDefinition& camera);

    // Appends the resource of a viewable package (DesignTreeGeometry3dNode::addZarnResources).
    void addZarnResources(package::Package& package, const UTF8String& folder);

    // The JSON mapping, defined with the document code.
    void nodeToJSON(cJSON* object) const;
    void nodeFromJSON(const cJSON* firstMember);
    void childrenFromJSON(const cJSON* firstElement);
    void propertiesFromJSON(const cJSON* firstSection);
    void messagesFromJSON(const cJSON* firstElement);
    void propertyFromJSON(const UTF8String& section, const cJSON* member);
    void arrayFromJSON(const UTF8String& id, const UTF8String& section, const cJSON* firstElement);
    // The same, recording what is not kept when `trail` is not null (src/document/ReadRecorder.h). The trail
    // names the item whose content is walked: the node object, the "children", "properties" or "messages"
    // member, or the property member.
    void nodeFromJSON(const cJSON* firstMember, const ReadTrail* trail);
    void childrenFromJSON(const cJSON* firstElement, const ReadTrail* trail);
    void propertiesFromJSON(const cJSON* firstSection, const ReadTrail* trail);
    void messagesFromJSON(const cJSON* firstElement, const ReadTrail* trail);
    void propertyFromJSON(const UTF8String& section, const cJSON* member, const ReadTrail* trail);
    Property* arrayFromJSON(const UTF8String& id, const UTF8String& section, const cJSON* firstElement,
                            const ReadTrail* trail);
    // For the reads on threads and of a text in pieces (src/document/ParallelRead.h, StreamedRead.h): every
    // list of children goes to `lists`; the elements from `firstElement` up to `stop`; the child an element
    // makes, without its content (null for none).
    void nodeFromJSON(const cJSON* firstMember, const ReadTrail* trail, ChildListReader* lists);
    void childrenFromJSON(const cJSON* firstElement, const cJSON* stop, const ReadTrail* trail);
    DesignTreeNode* childFromJSON(const cJSON* element);

    const Type type;

private:
    friend class ParallelRead; // moves nodes built in arenas of their own into the tree's
    friend class TreeIndex;
    const bool ownsArena; // a root: it made the arena and deletes it last
    // One field for two lives, a pointer less in every node. While the tree lives, `arena` is the tree's
    // arena. Only the root's destructor writes `nextToDestroy`, into a node it is about to destroy, whose
    // arena it holds itself; nothing of a node that is being destroyed reads `arena` (release() does only
    // for a root, which is never on the list).
    union {
        BlockArena* arena;
        DesignTreeNode* nextToDestroy;
    };

public:
    ArenaList<Property*, true> properties; // with gaps after removals from the middle
    ArenaList<DesignTreeNode*> children;
    ArenaList<DesignTreeMessage> messages;

private:
    PropertyIndex index; // built once the node holds PropertyIndex::threshold properties

    // Ends the life of this node's properties and items, and of the arena of a root.
    void release() noexcept;
    static void destroyProperty(Property* property);
    static void destroyNode(DesignTreeNode* node);
    template <typename Handle> Handle* find(const UTF8String& id) const;
    template <typename Handle> Handle* findOrCreate(const UTF8String& id, const UTF8String& section);
    template <typename Handle> Handle* appendChild(Type kind, const UTF8String& name, const UTF8String* guid);
    // The reader's stores: the value goes into the property the find-or-create rule gives, as the create
    // functions store it, without a temporary copy of a text.
    Property* storeFromJSON(const UTF8String& id, const cJSON* member, const UTF8String& section);
};

inline Property* DesignTreeNodeImp::firstProperty(const UTF8String& id) const {
    if (index.built()) return index.find(properties.data(), id);
    if (!index.mayHold(id)) return nullptr;
    // UTF8String equality of short identifiers is two word compares: no text is copied or scanned.
    for (Property* property : properties)
        if (property->imp->id == id) return property;
    return nullptr;
}

template <typename Handle> inline Handle* DesignTreeNodeImp::find(const UTF8String& id) const {
    Property* property = firstProperty(id);
    return property && property->imp->type == Handle::getType() ? static_cast<Handle*>(property) : nullptr;
}

// The first property with an identifier is nearly always in the section asked for: only a key the user
// also has in another section needs the search in the section.
inline Property* DesignTreeNodeImp::propertyInSection(const UTF8String& id, const UTF8String& section) const {
    Property* first = firstProperty(id);
    if (!first || first->imp->section == section) return first;
    return const_cast<Property*>(findPropertyInSection(id, section));
}

inline Property* DesignTreeNodeImp::attributeProperty(const UTF8String& key) const {
    Property* first = firstProperty(key);
    if (!first || first->imp->section == internalSection()) return first;
    Property* internal = const_cast<Property*>(findPropertyInSection(key, internalSection()));
    return internal ? internal : first;
}

template <typename Handle> inline Handle* DesignTreeNodeImp::findAttribute(const UTF8String& key) const {
    Property* property = attributeProperty(key);
    return property && property->imp->type == Handle::getType() ? static_cast<Handle*>(property) : nullptr;
}

} // namespace veltrane::tessary::tavrel
