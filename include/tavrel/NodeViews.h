// SPDX-License-Identifier: MIT
#pragma once

/// @file NodeViews.h
/// Ranges over a node's children, properties and messages, for range-for:
///
///     for (DesignTreeNode* child : node.children()) ...
///     for (const NodeMessage& message : node.messages()) ...

#include <tavrel/DesignTreeNode.h>
#include <tavrel/Property.h>
#include <tavrel/UTF8String.h>

#include <cstddef>
#include <iterator>

namespace veltrane::tessary::tavrel {

/// A copy of one message of a node, as DesignTreeNode::getMessage gives it; empty texts stand for absent
/// parts.
struct NodeMessage {
    DesignTreeNode::MessageType type = DesignTreeNode::Info; ///< The message's kind.
    UTF8String text;                                         ///< The message text.
    UTF8String code;                                         ///< The message code.
    UTF8String argument1;                                    ///< The first argument.
    UTF8String argument2;                                    ///< The second argument.
};

/// The parts of the views, kept out of the way of callers' own names.
namespace views {

/// A range over one list of a node, read by index through the node's public accessors. It holds only the
/// node's address: make one, use it while the node lives. The end is fixed when begin/end are taken, so
/// items appended during a loop are not visited; a removal during a loop moves the end in with the list,
/// so the loop never goes past the last item, but the items after a removed one move down one place and
/// the one that takes its place is not visited (to remove while walking, walk the indexes from the end).
template <typename Access> class NodeListView {
public:
    /// What an element is: a pointer owned by the tree (children, properties) or a copy (messages).
    using value_type = decltype(Access::at(static_cast<const DesignTreeNode*>(nullptr), 0));

    /// A forward iterator over the list.
    class iterator {
    public:
        using iterator_category = std::forward_iterator_tag; ///< Forward only.
        using value_type = NodeListView::value_type;         ///< The element type.
        using difference_type = std::ptrdiff_t;              ///< Distance between positions.
        using pointer = void;                                ///< Elements are made on access.
        using reference = value_type;                        ///< Elements are returned by value.

        /// A past-the-end iterator of no list.
        iterator() = default;
        /// The element at the current position.
        value_type operator*() const { return Access::at(owner, index); }
        /// Moves to the next position.
        iterator& operator++() {
            ++index;
            return *this;
        }
        /// Moves to the next position, answering the previous one.
        iterator operator++(int) {
            iterator previous = *this;
            ++index;
            return previous;
        }
        /// True at the same position of the same list; every position at or past the list's end is its
        /// end, so that a loop ends when a removal shortens the list.
        bool operator==(const iterator& other) const {
            return owner == other.owner && position() == other.position();
        }
        /// True at different positions.
        bool operator!=(const iterator& other) const { return !(*this == other); }

    private:
        friend class NodeListView;
        iterator(const DesignTreeNode* node, int position) : owner(node), index(position) {}
        int position() const {
            if (!owner) return index;
            const int size = Access::count(owner);
            return index < size ? index : size;
        }
        const DesignTreeNode* owner = nullptr;
        int index = 0;
    };

    /// The list of `node`.
    explicit NodeListView(const DesignTreeNode& node) : owner(&node) {}
    /// The first position.
    iterator begin() const { return iterator(owner, 0); }
    /// The position after the last element, as the list is now.
    iterator end() const { return iterator(owner, size()); }
    /// The number of elements.
    int size() const { return Access::count(owner); }
    /// True when the list is empty.
    bool empty() const { return size() == 0; }
    /// Element `index`; null (or an empty message) outside 0 ≤ index < size().
    value_type operator[](int index) const { return Access::at(owner, index); }

private:
    const DesignTreeNode* owner;
};

/// How NodeListView reads children.
struct ChildAccess {
    /// numberOfChildren().
    static int count(const DesignTreeNode* node) { return node->numberOfChildren(); }
    /// getChild(index).
    static DesignTreeNode* at(const DesignTreeNode* node, int index) { return node->getChild(index); }
};

/// How NodeListView reads properties.
struct PropertyAccess {
    /// numberOfProperties().
    static int count(const DesignTreeNode* node) { return node->numberOfProperties(); }
    /// getProperty(index).
    static Property* at(const DesignTreeNode* node, int index) { return node->getProperty(index); }
};

/// How NodeListView reads messages.
struct MessageAccess {
    /// numberOfMessages().
    static int count(const DesignTreeNode* node) { return node->numberOfMessages(); }
    /// A copy of message `index` (an empty Info message outside the list).
    static NodeMessage at(const DesignTreeNode* node, int index) {
        NodeMessage message;
        if (node)
            node->getMessage(index, message.type, message.text, message.code, message.argument1,
                             message.argument2);
        return message;
    }
};

} // namespace views

/// The children of a node, in creation order (DesignTreeNode::children).
class ChildView : public views::NodeListView<views::ChildAccess> {
public:
    using NodeListView::NodeListView;
};

/// The properties of a node, internal ones included, in insertion order (DesignTreeNode::properties).
class PropertyView : public views::NodeListView<views::PropertyAccess> {
public:
    using NodeListView::NodeListView;
};

/// The messages of a node, in the order of addition (DesignTreeNode::messages).
class MessageView : public views::NodeListView<views::MessageAccess> {
public:
    using NodeListView::NodeListView;
};

inline ChildView DesignTreeNode::children() const { return ChildView(*this); }
inline PropertyView DesignTreeNode::properties() const { return PropertyView(*this); }
inline MessageView DesignTreeNode::messages() const { return MessageView(*this); }

} // namespace veltrane::tessary::tavrel
