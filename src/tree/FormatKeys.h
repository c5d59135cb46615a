// SPDX-License-Identifier: MIT
#pragma once

#include <cstring>

// The keys and words of the design document, in one place.
namespace veltrane::tessary::tavrel::keys {

// Structure of a node object.
inline constexpr char children[] = "children";
inline constexpr char properties[] = "properties";
inline constexpr char messages[] = "messages";

// Internal attributes made at construction.
inline constexpr char version[] = "version";
inline constexpr char type[] = "type";
inline constexpr char role[] = "role";
inline constexpr char name[] = "name";
inline constexpr char guid[] = "guid";
inline constexpr char urn[] = "urn";

// Attributes of every node.
inline constexpr char status[] = "status";
inline constexpr char progress[] = "progress";
inline constexpr char channel[] = "channel";
inline constexpr char order[] = "order";
inline constexpr char hasThumbnail[] = "hasThumbnail";
inline constexpr char useAsDefault[] = "useAsDefault";

// Attributes of resources.
inline constexpr char id[] = "id";
inline constexpr char mime[] = "mime";
inline constexpr char size[] = "size";
inline constexpr char resolution[] = "resolution";

// Attributes of geometry and views.
inline constexpr char units[] = "units";
inline constexpr char intermediateFile[] = "intermediateFile";
inline constexpr char intermediateID[] = "intermediateID";
inline constexpr char viewableID[] = "viewableID";
inline constexpr char viewTransform[] = "viewtransform";
inline constexpr char viewBox[] = "viewbox";
inline constexpr char setName[] = "set";
inline constexpr char camera[] = "camera";

// Members of a message object.
inline constexpr char messageType[] = "type";
inline constexpr char messageCode[] = "code";
inline constexpr char messageText[] = "message";

// Words.
inline constexpr char formatVersion[] = "2.0";
inline constexpr char role2d[] = "2d";
inline constexpr char role3d[] = "3d";
inline constexpr char urnPlaceholder[] = "$file$";
inline constexpr char info[] = "info";
inline constexpr char warning[] = "warning";
inline constexpr char error[] = "error";
inline constexpr char graphicsRole[] = "graphics";
inline constexpr char packageMimeType[] = "application/veltrane-qel";
inline constexpr char internalSection[] = "internal";

// Every attribute key above, in the order of their groups.
inline constexpr const char* attributeKeys[] = {version,
                                                type,
                                                role,
                                                name,
                                                guid,
                                                urn,
                                                status,
                                                progress,
                                                channel,
                                                order,
                                                hasThumbnail,
                                                useAsDefault,
                                                id,
                                                mime,
                                                size,
                                                resolution,
                                                units,
                                                intermediateFile,
                                                intermediateID,
                                                viewableID,
                                                viewTransform,
                                                viewBox,
                                                setName,
                                                camera};
inline constexpr int numberOfAttributeKeys = sizeof attributeKeys / sizeof attributeKeys[0];

// The words of a property's kind, by Property::PropertyType.
inline constexpr const char* propertyKindWords[] = {"string", "number", "boolean", "null"};

// The "type" and "role" words of each node kind, by DesignTreeNode::DesignTreeNodeType. Geometry and views
// tell their dimension by their role; the other kinds take none (a folder's or resource's "role" is an
// attribute of its own, which says nothing of its kind).
struct KindWords {
    const char* type;
    const char* role; // null: the kind takes no role
};
inline constexpr KindWords kindWords[] = {{"design", nullptr},  {"folder", nullptr},  {"resource", nullptr},
                                          {"geometry", role2d}, {"geometry", role3d}, {"view", role2d},
                                          {"view", role3d}};
inline constexpr int numberOfKinds = sizeof kindWords / sizeof kindWords[0];

// The words of `kind`; null outside the kinds.
inline const KindWords* wordsOfKind(int kind) {
    return kind >= 0 && kind < numberOfKinds ? &kindWords[kind] : nullptr;
}

// Whether a reader looks at the "role" of an object with "type" `type` to find its kind.
inline bool typeTakesRole(const char* type) {
    if (!type) return false;
    for (const KindWords& words : kindWords)
        if (words.role && std::strcmp(words.type, type) == 0) return true;
    return false;
}

// The kind whose words are `type` and `role` (`role` is looked at only for a type that takes one); -1 for
// none. A design is found too, though a reader makes none of a child.
inline int kindOfWords(const char* type, const char* role) {
    if (!type) return -1;
    for (int kind = 0; kind < numberOfKinds; ++kind) {
        const KindWords& words = kindWords[kind];
        if (std::strcmp(words.type, type) != 0) continue;
        if (!words.role) return kind;
        if (role && std::strcmp(words.role, role) == 0) return kind;
    }
    return -1;
}

// The words of the message types, by DesignTreeNode::MessageType; a type outside them is not written.
inline constexpr const char* messageTypeWords[] = {info, warning, error};
inline constexpr int numberOfMessageTypes = sizeof messageTypeWords / sizeof messageTypeWords[0];

// The type written as `word`; -1 for a word that is none of them.
inline int messageTypeOfWord(const char* word) {
    if (!word) return -1;
    for (int type = 0; type < numberOfMessageTypes; ++type)
        if (std::strcmp(messageTypeWords[type], word) == 0) return type;
    return -1;
}

} // namespace veltrane::tessary::tavrel::keys
