// SPDX-License-Identifier: MIT
#pragma once

#include "document/DocumentText.h"
#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltrane::tessary::tavrel {

// The shape a node's object is written in, in one place: the writer builds its items from it, the depth
// check takes its nesting, the writer's check its paths. Depths count containers below the node's object.

// Every kind but null is written as an array unless it holds exactly one value; so an empty property is [].
inline bool isWrittenAsArray(const PropertyImpl& property) {
    return property.type != Property::Null && property.size() != 1;
}

// One member of a written message object, in writing order.
struct MessagePart {
    enum Role { Type, Code, Text, Argument };
    Role role;
    const char* key;
    const char* word;       // the type's word (Type)
    const UTF8String* text; // the others' text
    int element;            // its place in the member's array; -1: the member's value is the text itself
};

// The message's members when its type is written with `word`: the text is an array led by it when there
// are arguments.
template <typename Visit>
void forEachMessagePart(const DesignTreeMessage& message, const char* word, Visit&& visit) {
    visit(MessagePart{MessagePart::Type, keys::messageType, word, nullptr, -1});
    visit(MessagePart{MessagePart::Code, keys::messageCode, nullptr, &message.code, -1});
    if (message.argument1.isEmpty() && message.argument2.isEmpty())
        return visit(MessagePart{MessagePart::Text, keys::messageText, nullptr, &message.text, -1});
    visit(MessagePart{MessagePart::Text, keys::messageText, nullptr, &message.text, 0});
    visit(MessagePart{MessagePart::Argument, keys::messageText, nullptr, &message.argument1, 1});
    if (!message.argument2.isEmpty())
        visit(MessagePart{MessagePart::Argument, keys::messageText, nullptr, &message.argument2, 2});
}

// A member of a node's written object, or a member of one of its containers ("messages", "properties"
// and its sections), as the walk below yields it.
struct WrittenMember {
    enum Kind {
        Attribute,        // a property of the internal section, a member of the node's object
        Messages,         // the "messages" array
        Message,          // an element of it
        UnwrittenMessage, // a message whose type has no word: not written
        Properties,       // the "properties" object
        Section,          // a section object in it
        SectionProperty,  // a property, a member of its section object
        Children          // the "children" array
    };
    Kind kind;
    const char* key = nullptr;              // every kind but the messages
    const PropertyImpl* property = nullptr; // Attribute, SectionProperty
    const UTF8String* section = nullptr;    // Section
    const DesignTreeMessage* message = nullptr;
    const char* word = nullptr; // Message: its type's word
    std::size_t index = 0;      // the messages: in the node's list
    std::size_t element = 0;    // Message: in "messages"; UnwrittenMessage: the place the next one takes

    bool isArray() const { return property && isWrittenAsArray(*property); }
    // The nesting of the deepest container the member is or holds, below the node's object (a single
    // value directly in it: 0).
    int depth() const;
};

// A child's object is an element of "children"; nothing inside a node's own members nests deeper than
// deepestOwnMember (WrittenMember::depth).
inline constexpr int childObjectDepth = 2;
inline constexpr int deepestOwnMember = 3;

// The user sections of a node in the order of their first property, each with its properties in order.
// Past a few sections the properties are sorted by section once, so a node with many sections costs what
// its properties cost.
class WrittenSections {
public:
    explicit WrittenSections(const DesignTreeNodeImp& node);
    bool empty() const { return names.empty(); }

    template <typename Visit> void forEach(const DesignTreeNodeImp& node, Visit&& visit) const {
        if (sorted.empty()) {
            for (const UTF8String* name : names) {
                visit(name, nullptr);
                for (const Property* property : node.properties)
                    if (DesignTreeNodeImp::of(property)->section == *name)
                        visit(name, DesignTreeNodeImp::of(property));
            }
            return;
        }
        for (std::size_t s = 0; s < names.size(); ++s) {
            visit(names[s], nullptr);
            for (std::size_t i = starts[s]; i < starts[s + 1]; ++i) visit(names[s], sorted[i]);
        }
    }

private:
    std::vector<const UTF8String*> names;
    std::vector<const PropertyImpl*> sorted; // by section, when there are many
    std::vector<std::size_t> starts;         // of each section in `sorted`, and its end
};

// Yields the members of the node's written object in writing order: the internal section's properties but
// the left out ones, then "messages" with each message (also those not written, which the list skips),
// then "properties" with each section and its properties, then "children" (not its elements).
template <typename Visit> void forEachWrittenMember(const DesignTreeNodeImp& node, Visit&& visit) {
    const UTF8String& internal = DesignTreeNodeImp::internalSection();
    for (const Property* property : node.properties) {
        const PropertyImpl& imp = *DesignTreeNodeImp::of(property);
        if (imp.section != internal || isLeftOut(imp)) continue;
        WrittenMember member{WrittenMember::Attribute};
        member.key = imp.id.value();
        member.property = &imp;
        visit(member);
    }
    if (!node.messages.empty()) {
        WrittenMember list{WrittenMember::Messages};
        list.key = keys::messages;
        visit(list);
        std::size_t written = 0;
        for (std::size_t i = 0; i < node.messages.size(); ++i) {
            const DesignTreeMessage& message = node.messages[i];
            const char* word = messageWord(message.type);
            WrittenMember member{word ? WrittenMember::Message : WrittenMember::UnwrittenMessage};
            member.message = &message;
            member.word = word;
            member.index = i;
            member.element = word ? written++ : written;
            visit(member);
        }
    }
    if (node.properties.size() > 0) {
        const WrittenSections sections(node);
        if (!sections.empty()) {
            WrittenMember all{WrittenMember::Properties};
            all.key = keys::properties;
            visit(all);
            sections.forEach(node, [&visit](const UTF8String* name, const PropertyImpl* property) {
                WrittenMember member{property ? WrittenMember::SectionProperty : WrittenMember::Section};
                member.key = property ? property->id.value() : name->value();
                member.property = property;
                member.section = name;
                visit(member);
            });
        }
    }
    if (!node.children.empty()) {
        WrittenMember list{WrittenMember::Children};
        list.key = keys::children;
        visit(list);
    }
}

// The deepest nesting of the node's own members below its object (0 when it has none).
int deepestNesting(const DesignTreeNodeImp& node);

} // namespace veltrane::tessary::tavrel
