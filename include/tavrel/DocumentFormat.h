// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/DesignTreeNode.h>
#include <tavrel/Export.h>
#include <tavrel/Property.h>
#include <tavrel/UTF8String.h>

#include <cstddef>
#include <cstdint>

namespace veltrane::tessary::tavrel {

using core::string::UTF8String;

/// What one step of a path names (DocumentFormat::readPathStep). Since 1.2.0.
enum class PathStepKind : std::int32_t {
    End = 0,      ///< No step is left: the path has been read to its end.
    Member = 1,   ///< A member of an object, by its key (and occurrence, where the object repeats the key).
    Element = 2,  ///< An element of an array, or an object's member by its place, by its index.
    Malformed = 3 ///< The text there is no step in the form of the findings' paths.
};

/// The words, keys and rules of the design document, as the library's reader and writer use them, for a
/// program that reads or writes the text itself (a checker, a viewer, a converter) and would otherwise
/// copy them. Every function is static; the words are the library's own, so they change with it.
/// Since 1.2.0.
class TAVREL_EXPORT DocumentFormat {
public:
    DocumentFormat() = delete;

    // Node kinds.

    /// The "type" word a node of `kind` is written with ("design", "folder", "resource", "geometry",
    /// "view"); null outside the kinds. Since 1.2.0.
    static const char* typeWord(DesignTreeNode::DesignTreeNodeType kind);
    /// The "role" word that gives the dimension of a geometry or view node ("2d", "3d"); null for the
    /// kinds that take no role (a folder's or a resource's "role" is an attribute, not part of its kind).
    /// Since 1.2.0.
    static const char* roleWord(DesignTreeNode::DesignTreeNodeType kind);
    /// The kind the reader makes of an object whose first "type" and "role" members are `type` and `role`
    /// (either null when it has none or it is not a string; `role` is looked at only for "geometry" and
    /// "view"). False, leaving `kind` untouched, for words of no kind. "design" gives Design, which the
    /// reader makes only of the top object: it skips a child that reads as one. Since 1.2.0.
    static bool kindFromWords(const char* type, const char* role, DesignTreeNode::DesignTreeNodeType& kind);

    // Messages.

    /// The "type" word a message of `type` is written with ("info", "warning", "error"); null for any
    /// other value, whose messages the writer leaves out. Since 1.2.0.
    static const char* messageTypeWord(DesignTreeNode::MessageType type);
    /// The message type written as `word`; false, leaving `type` untouched, for any other word (the reader
    /// reads such a message as Info, and reports it). Since 1.2.0.
    static bool messageTypeFromWord(const char* word, DesignTreeNode::MessageType& type);

    // Keys.

    /// "children": the member holding a node's child objects. Since 1.2.0.
    static const char* childrenKey();
    /// "properties": the member holding a node's sections other than the internal one. Since 1.2.0.
    static const char* propertiesKey();
    /// "messages": the member holding a node's messages. Since 1.2.0.
    static const char* messagesKey();
    /// "type": a message's member holding its type word. Since 1.2.0.
    static const char* messageTypeKey();
    /// "code": a message's member holding its code. Since 1.2.0.
    static const char* messageCodeKey();
    /// "message": a message's member holding its text, or an array of its text and its arguments.
    /// Since 1.2.0.
    static const char* messageTextKey();
    /// "internal": the section whose properties are a node's attributes, written as members of the node's
    /// object itself (the same text as Property::sInternal). Since 1.2.0.
    static const char* internalSection();
    /// "type": the attribute holding a node's type word (typeWord). Since 1.2.0.
    static const char* typeKey();
    /// "role": the attribute holding a geometry's or view's role word (roleWord), or a folder's or a
    /// resource's role. Since 1.2.0.
    static const char* roleKey();
    /// "name": the attribute whose first string is a node's name (DesignTreeNode::getName). Since 1.2.0.
    static const char* nameKey();
    /// "guid": the attribute whose first string is a node's GUID (DesignTreeNode::getGUID). Since 1.2.0.
    static const char* guidKey();
    /// The number of attribute keys the library knows (attributeKey). Since 1.2.0.
    static int numberOfAttributeKeys();
    /// Attribute key `index` ("version", "type", "role", "name", "guid", …), for 0 ≤ index <
    /// numberOfAttributeKeys(); null outside the range. Since 1.2.0.
    static const char* attributeKey(int index);
    /// The word of a property kind: "string", "number", "boolean", "null"; null outside the kinds.
    /// Since 1.2.0.
    static const char* propertyKindWord(Property::PropertyType type);

    // Values as written.

    /// The text the writer gives `value`: the shortest of cJSON's form that reads back as exactly the same
    /// double (0.30000000000000004); "null" for NaN and the infinities. The same as
    /// DocumentReport::writtenNumber. Since 1.2.0.
    static UTF8String writtenNumber(double value);
    /// The JSON text of `property`'s value exactly as close() and toJSON write it: a single value as it
    /// is, any other count as an array, null for a null property; "" for a property the writer leaves out
    /// (an empty internal "name"). Since 1.2.0.
    static UTF8String propertyJSON(const Property& property);
    /// The JSON text of message `index` of `node` exactly as close() and toJSON write it; "" for a message
    /// the writer leaves out (its type is not Info, Warning or Error) and outside 0 ≤ index <
    /// node.numberOfMessages(). Since 1.2.0.
    static UTF8String messageJSON(const DesignTreeNode& node, int index);

    // Paths, in the form of DocumentReport's findings.

    /// `path` then member `key`: `.key`, or `["key"]` when the key is not a plain word, with
    /// `#occurrence` when an object holds the key more than once (0 for none). The same as
    /// DocumentReport::memberPath. Since 1.2.0.
    static UTF8String memberPath(const UTF8String& path, const UTF8String& key, int occurrence = 0);
    /// `path` then element `index` (`[index]`; a negative index counts as 0). The same as
    /// DocumentReport::elementPath. Since 1.2.0.
    static UTF8String elementPath(const UTF8String& path, int index);
    /// `text` in double quotes, with JSON escapes for '"', '\\' and control bytes. The same as
    /// DocumentReport::quoted. Since 1.2.0.
    static UTF8String quoted(const UTF8String& text);
    /// The text a JSON string stands for: `text` is the string with its double quotes, as quoted gives it
    /// or as a JSON text holds it (every JSON escape is read, a surrogate pair as one character). False,
    /// leaving `value` untouched, when `text` is not one string. Since 1.2.0.
    static bool unquoted(const UTF8String& text, UTF8String& value);
    /// Reads the step of `path` that starts at byte `at` and moves `at` past it: a member gives its `key`
    /// and its `occurrence` (from 1; 0 where the path gives none), an element its `index`; End when `at`
    /// is at the end. A step is read only in the exact form memberPath and elementPath give it (the first
    /// step without a "."), so that one path names one part and every path of a finding reads back as the
    /// steps that made it. Malformed, leaving `at` and the outputs untouched, for any other text.
    /// Since 1.2.0.
    static PathStepKind readPathStep(const UTF8String& path, std::size_t& at, UTF8String& key,
                                     int& occurrence, int& index);

    // Bytes.

    /// The number of bytes at the start of `text` (of `size` bytes) that the reader skips: every leading
    /// UTF-8 byte-order mark (EF BB BF). Since 1.2.0.
    static std::size_t byteOrderMarkLength(const char* text, std::size_t size);
    /// The length of the well-formed UTF-8 sequence at `text`, of at most `size` bytes: 1 to 4; 0 when
    /// there is none (no overlong forms, no surrogates, nothing past U+10FFFF), as the library checks
    /// texts for its reports. Since 1.2.0.
    static std::size_t utf8SequenceLength(const char* text, std::size_t size);
};

} // namespace veltrane::tessary::tavrel
