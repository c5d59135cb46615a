// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Export.h>
#include <tavrel/Property.h>
#include <tavrel/UTF8String.h>

#include <cstdint>

namespace veltrane::tessary::tavrel {

class DesignTreeNodeImp;
class DesignTreeFolderNode;
class DesignTreeResourceNode;
class DesignTreeGeometry2dNode;
class DesignTreeGeometry3dNode;
class DesignTreeView2dNode;
class DesignTreeView3dNode;
class ChildView;
class PropertyView;
class MessageView;

/// A node of the design tree: the base of the six node kinds and of the document root Tavrel.
///
/// A node owns its properties, its children (with their subtrees) and its messages; every pointer it hands
/// out stays valid until the node is destroyed, or until removeChild, removeChildren or removeProperty
/// removes what it points to, and the caller never deletes one. Lists grow at the end; the remove…
/// operations take items out and move the later ones down. Getters answer false, leaving their arguments
/// untouched, when the value is absent.
///
/// A node made with a public constructor (DesignTreeFolderNode("x") and the other kinds) is the root of a
/// tree of its own, owned by the caller: it holds properties, children and messages like any node and is
/// destroyed with its subtree by its owner, but it never becomes part of another tree (no operation
/// attaches a node) and no document writes it. Use one to build and inspect a subtree on its own, as tests
/// and converters do; to put nodes into a document, make them with the create…Node operations of the node
/// that is to hold them.
class TAVREL_EXPORT DesignTreeNode {
public:
    /// The kind of a node, fixed at construction.
    enum DesignTreeNodeType : std::int32_t {
        Design = 0,
        Folder = 1,
        Resource = 2,
        Geometry2d = 3,
        Geometry3d = 4,
        View2d = 5,
        View3d = 6
    };
    /// The kind of a diagnostic message. Any value is stored; only these three are written to a document.
    enum MessageType : std::int32_t { Info = 0, Warning = 1, Error = 2 };

    DesignTreeNode(const DesignTreeNode&) = delete;
    DesignTreeNode& operator=(const DesignTreeNode&) = delete;
    /// Destroys the node with its properties, its whole subtree and its messages.
    virtual ~DesignTreeNode();

    /// The node's kind (not its "type" property, which a caller may change).
    DesignTreeNodeType getType() const;
    /// Assigns the node's name (the first value of its "name" property).
    void getName(UTF8String& name) const;
    /// Assigns the node's GUID (the first value of its "guid" property).
    void getGUID(UTF8String& guid) const;

    /// @name Children, in creation order
    /// @{

    /// The number of children.
    int numberOfChildren() const;
    /// Child `index`, or null outside 0 ≤ index < numberOfChildren(). Convert it to the class of its
    /// getType().
    DesignTreeNode* getChild(int index) const;
    /// Appends a folder named `name` and returns it. Like every create…Node, it never fails, does not check
    /// the name, and the node belongs to this one.
    DesignTreeFolderNode* createFolderNode(const UTF8String& name);
    /// Appends a resource (resources have the empty name) and returns it.
    DesignTreeResourceNode* createResourceNode();
    /// Appends a 2D geometry node named `name` and returns it.
    DesignTreeGeometry2dNode* createGeometry2dNode(const UTF8String& name);
    /// Appends a 3D geometry node named `name` and returns it.
    DesignTreeGeometry3dNode* createGeometry3dNode(const UTF8String& name);
    /// Appends a 2D view named `name` and returns it.
    DesignTreeView2dNode* createView2dNode(const UTF8String& name);
    /// Appends a 3D view named `name` and returns it.
    DesignTreeView3dNode* createView3dNode(const UTF8String& name);
    /// Removes child `index` with its whole subtree, which is destroyed: every pointer to one of its nodes
    /// or to their properties is invalid from then on. The later children move down one place. False,
    /// changing nothing, outside 0 ≤ index < numberOfChildren(). The memory the subtree took stays with the
    /// tree until the tree is destroyed. It takes time in proportion to the subtree and to the children after
    /// it, so removing the first child over and over takes time in the square of their number: to remove
    /// many, use removeChildren.
    bool removeChild(int index);
    /// Removes the `count` children from `first` on with their subtrees, as removeChild removes one, in one
    /// pass: time in proportion to the removed subtrees and the children after them. The later children
    /// move down `count` places. True, changing nothing, when `count` is 0 and 0 ≤ first ≤
    /// numberOfChildren(); false, changing nothing, when `first` or `count` is negative or the range goes
    /// past the last child. Lookups (findNodeByGUID, findProperty) keep their constant time across it.
    ///
    ///     node.removeChildren(0, node.numberOfChildren()); // every child
    bool removeChildren(int first, int count);
    /// @}

    /// @name Properties, internal ones included, in insertion order
    ///
    /// The create… operations find the first property with the identifier in `section`; they use it when it
    /// has the kind sought and otherwise append a new one in `section`. A key is the user's in its section:
    /// "type" or "name" in a user section is a property of its own beside the node's attribute (section
    /// Property::sInternal), and one identifier in two sections is two properties. The forms with a value
    /// then store it: it replaces the single value, or is appended when the property does not hold exactly
    /// one. Attribute getters read the attribute; where the node has none, the first property of that key
    /// in any section.
    /// @{

    /// The number of properties, the node's attributes included.
    int numberOfProperties() const;
    /// Property `index`, or null outside 0 ≤ index < numberOfProperties().
    Property* getProperty(int index) const;
    /// Finds or makes the string property `id`, stores `value` in it and returns it.
    StringProperty* createStringProperty(const UTF8String& id, const UTF8String& value,
                                         const UTF8String& section);
    /// Finds or makes the number property `id`, stores `value` in it and returns it.
    NumberProperty* createNumberProperty(const UTF8String& id, double value, const UTF8String& section);
    /// Finds or makes the boolean property `id`, stores `value` in it and returns it.
    BooleanProperty* createBooleanProperty(const UTF8String& id, bool value, const UTF8String& section);
    /// Finds or makes the string property `id` and returns it unchanged: add the values with addValue.
    StringProperty* createStringPropertyArray(const UTF8String& id, const UTF8String& section);
    /// Finds or makes the number property `id` and returns it unchanged: add the values with addValue.
    NumberProperty* createNumberPropertyArray(const UTF8String& id, const UTF8String& section);
    /// Finds or makes the boolean property `id` and returns it unchanged: add the values with addValue.
    BooleanProperty* createBooleanPropertyArray(const UTF8String& id, const UTF8String& section);
    /// Finds or makes the null property `id` and returns it.
    NullProperty* createNullProperty(const UTF8String& id, const UTF8String& section);
    /// Removes property `index` (counted as getProperty counts, the node's attributes included), which is
    /// destroyed: every pointer to it is invalid from then on. The later properties move down one place,
    /// and lookups then find the next property with the identifier, if any. Removing the node's "name" or
    /// "guid" attribute leaves it without one (getName and getGUID then leave their argument untouched, and
    /// findNodeByGUID does not find it) unless another property has that identifier. False, changing
    /// nothing, outside 0 ≤ index < numberOfProperties(). A removal from anywhere takes logarithmic time at
    /// most, so emptying a node in any order takes time in proportion to n log n, and lookups by identifier
    /// keep their constant time across it; getProperty takes logarithmic time while removals from the middle
    /// of a long list have left room in it.
    bool removeProperty(int index);
    /// @}

    /// @name Messages of this node only, in the order of addition
    /// @{

    /// Appends a message holding copies of the texts; empty arguments stand for absent ones.
    void addMessage(MessageType type, const UTF8String& text, const UTF8String& code,
                    const UTF8String& argument1, const UTF8String& argument2);
    /// Copies message `index`; false, leaving every output untouched, outside 0 ≤ index < numberOfMessages().
    bool getMessage(int index, MessageType& type, UTF8String& text, UTF8String& code, UTF8String& argument1,
                    UTF8String& argument2) const;
    /// The number of messages of this node.
    int numberOfMessages() const;
    /// Removes message `index`; the later messages move down one place, in time in proportion to their
    /// number (to remove many, use removeMessages). False, changing nothing, outside
    /// 0 ≤ index < numberOfMessages().
    bool removeMessage(int index);
    /// Removes the `count` messages from `first` on in one pass; the later ones move down `count` places.
    /// True, changing nothing, when `count` is 0 and 0 ≤ first ≤ numberOfMessages(); false, changing
    /// nothing, when `first` or `count` is negative or the range goes past the last message.
    bool removeMessages(int first, int count);
    /// @}

    /// @name Lookups that change nothing
    ///
    /// Unlike the create… operations, these never add a property or a value. findProperty with a section
    /// on a node of many properties, and findNodeByGUID, build an index of the tree on their first use
    /// (a pass over the node's properties, or over the whole tree) and take constant time from then on;
    /// the index is kept right as the tree grows, as GUIDs change and as things are removed, and answers
    /// what a scan of the lists would. It is memory the tree holds until it is destroyed. Because they may
    /// build it, these lookups change the tree's hidden state although they are const: like every other
    /// call, use them on one tree from one thread at a time.
    /// @{

    /// The first property with identifier `id` in any section, of any kind; null when there is none.
    const Property* findProperty(const UTF8String& id) const;
    /// The first property with identifier `id` in `section` (Property::sInternal for attributes), of any
    /// kind (the property the create… operations would find); null when there is none. Constant time after
    /// the first call on a node of 32 properties or more.
    const Property* findProperty(const UTF8String& id, const UTF8String& section) const;
    /// The value of the string property `id` (the first property with that identifier, in any section);
    /// false, leaving `value` untouched, when that property is not a string property or does not hold
    /// exactly one value.
    bool getStringValue(const UTF8String& id, UTF8String& value) const;
    /// The value of the number property `id`; false as for getStringValue.
    bool getNumberValue(const UTF8String& id, double& value) const;
    /// The value of the boolean property `id`; false as for getStringValue.
    bool getBooleanValue(const UTF8String& id, bool& value) const;
    /// The first node, in depth-first order from this one (itself included), whose GUID is `guid`; null
    /// when there is none; a node whose "guid" property was removed matches no GUID. The node belongs to the
    /// tree. The first call on the tree's root indexes the whole tree; from then on a call on the root takes
    /// constant time, and one on another node time in proportion to its depth, for each node that shares
    /// the GUID (before that, a call below the root walks its subtree).
    DesignTreeNode* findNodeByGUID(const UTF8String& guid) const;
    /// The children for range-for: `for (DesignTreeNode* child : node.children())`. See NodeViews.h.
    ChildView children() const;
    /// The properties, internal ones included, for range-for.
    PropertyView properties() const;
    /// Copies of the messages (NodeMessage), for range-for.
    MessageView messages() const;
    /// @}

    /// @name Attributes of every node kind (internal properties under fixed keys)
    /// @{

    /// The "status" attribute; false when the node has none. Its words are the callers', not the library's.
    bool getStatus(UTF8String& value) const;
    /// Sets the "status" attribute.
    void setStatus(const UTF8String& value);
    /// The "progress" attribute; false when the node has none. Progress is free text; the library does not
    /// parse it.
    bool getProgress(UTF8String& value) const;
    /// Sets the "progress" attribute.
    void setProgress(const UTF8String& value);
    /// The "channel" attribute; false when the node has none.
    bool getChannel(UTF8String& value) const;
    /// Sets the "channel" attribute.
    void setChannel(const UTF8String& value);
    /// The "order" attribute; false when the node has none, and also when the stored number is not a
    /// number or lies outside the range of int. A fraction is truncated toward zero.
    bool getOrder(int& value) const;
    /// Sets the "order" attribute (stored as a number).
    void setOrder(int value);
    /// Read only: present when a document or a caller made a boolean "hasThumbnail" property.
    bool getHasThumbnail(bool& value) const;
    /// The "useAsDefault" flag; false when the node has none.
    bool getUseAsDefault(bool& value) const;
    /// Sets the "useAsDefault" flag.
    void setUseAsDefault(bool value);
    /// Replaces the GUID made at construction with any text.
    void setGUID(const UTF8String& value);
    /// @}

protected:
    /// A handle on `imp`, which it owns from now on.
    explicit DesignTreeNode(DesignTreeNodeImp* imp);
    /// The private implementation that holds all of the node's state.
    DesignTreeNodeImp* imp;

private:
    friend class DesignTreeNodeImp;
};

} // namespace veltrane::tessary::tavrel

#include <tavrel/NodeViews.h>
