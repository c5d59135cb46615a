// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Export.h>
#include <tavrel/UTF8String.h>

#include <cstdint>

namespace veltrane::tessary::tavrel {

using core::string::UTF8String;

class DesignTreeNode;
class DocumentReportImp;

/// What a finding of a DocumentReport is about. The reader's findings are parts of the input it did not
/// turn into the tree as they were; the writer's are parts of the tree that will not read back as they are.
enum class ReportReason : std::int32_t {
    // Found by the reader.
    UnknownNodeKind = 0,    ///< A "children" element that makes no node; skipped with its whole subtree.
    ObjectValue = 1,        ///< A property member whose value is an object; dropped with its content.
    UnusableArray = 2,      ///< An array led by null, an array or an object; nothing is stored.
    ElementReplaced = 3,    ///< An array element of another kind than the first; stored as 0, false or "".
    MessageSkipped = 4,     ///< A message without a string "type", a string "code" or a usable "message".
    MessageTypeChanged = 5, ///< A message type word other than "info", "warning" or "error"; read as info.
    MessagePartIgnored = 6, ///< A member or element of a message that the reader does not use.
    NotAContainer = 7,      ///< "children", "messages", "properties" or a section that holds nothing usable.
    ValueReplaced = 8,      ///< A single value replaced by a later member, and not set again by another.
    ValuesMerged = 9,       ///< Values stored into an earlier property with the same identifier.
    NotFinite = 10,         ///< A number that is NaN or infinite: JSON has none; written as null.
    // Found by the writer.
    SkippedByReaders = 11,  ///< A node whose "type" or "role" was changed: readers skip it and its subtree.
    MessageNotWritten = 12, ///< A message whose type is not Info, Warning or Error; left out.
    ReservedIdentifier =
        13,              ///< An attribute named "children", "properties" or "messages"; read as structure.
    InvalidUTF8 = 14,    ///< A text that is not valid UTF-8; strict JSON parsers reject the document.
    ZeroByte = 15,       ///< A text holding a zero byte; written only up to it.
    SameIdentifier = 16, ///< A property that reads back into an earlier one with the same identifier.
    EmptyArrayKind = 17, ///< A number or boolean property without values; reads back as a string one.
    // Found by the reader (since 1.2.0).
    CutAtZeroByte = 18 ///< A key or string with an escaped zero byte (\u0000); read only up to it.
};

/// The findings of one openForRead, close or toJSON, for a caller who asks for them (Tavrel::setReport).
///
/// Each finding has the JSON path of the part (for example `children[2].properties.custom.x`,
/// `messages[1]`, or `status#2` for the second member of a repeated key; a key that is not a plain name
/// is written `["two words"]`), a reason, and a one-line text that starts with what happened ("dropped: …"
/// or "changed: was …, now …"). `path + ": " + text` is the line tavrel-inspect --check prints.
///
/// The reader's paths count the input's own members and elements: `children[2]` is the third element of
/// "children" in the text read, whether or not the elements before it made nodes. The writer's paths count
/// the text it writes. The same node can so have two paths; getNodePath gives each report's path of a node,
/// so that a writer's finding can be named in the input's numbering (its node's path in the read report,
/// then the rest of the writer's path after its node's path in the writer's report).
///
/// The caller owns the report; recording never changes what is read or written.
class TAVREL_EXPORT DocumentReport {
public:
    /// An empty report.
    DocumentReport();
    DocumentReport(const DocumentReport&) = delete;
    DocumentReport& operator=(const DocumentReport&) = delete;
    ~DocumentReport();

    /// The number of findings.
    int numberOfFindings() const;
    /// Copies finding `index`; false, leaving every output untouched, outside 0 ≤ index <
    /// numberOfFindings(). Findings come in the order they were met: the document's order, except that a
    /// value replaced by a later member is reported when that member is read.
    bool getFinding(int index, UTF8String& path, ReportReason& reason, UTF8String& text) const;
    /// The node finding `index` is about: the node whose member or element it names (for a "children"
    /// element that makes no node, the node it was read into); null outside the range. Valid as long as the
    /// node is. Since 1.2.0.
    const DesignTreeNode* getFindingNode(int index) const;
    /// The path of `node`'s object in the text this report was recorded for: the element that made it
    /// (openForRead) or the object it is written as (close, toJSON); "" for the root. False, leaving `path`
    /// untouched, for a node the report has not met. Since 1.2.0.
    bool getNodePath(const DesignTreeNode& node, UTF8String& path) const;
    /// The path of message `index` of `node` in the same text: the element it was read from, or the object
    /// it is written as. False, leaving `path` untouched, for a message the report has not met (a message
    /// whose type the writer does not write has none in the writer's report). Since 1.2.0.
    bool getMessagePath(const DesignTreeNode& node, int index, UTF8String& path) const;
    /// True when some finding kept has `reason`.
    bool contains(ReportReason reason) const;
    /// Removes every finding and the count of those left out; the limit stays.
    void clear();
    /// Keeps at most `limit` findings, the first ones recorded; later ones are only counted
    /// (numberOfFindingsLeftOut), so that a document with millions of findings costs no memory for them. A
    /// negative limit, the default, keeps every finding; 0 keeps none, and a reading then records only its
    /// node and message paths (getNodePath, getMessagePath). The limit holds until it is set again.
    /// Since 1.2.0.
    void setFindingLimit(int limit);
    /// The limit setFindingLimit set; -1 for none. Since 1.2.0.
    int findingLimit() const;
    /// The findings recorded while the report held its limit's number already, and not kept. Since 1.2.0.
    int numberOfFindingsLeftOut() const;
    /// A stable lower-case name of `reason` ("unknown-node-kind", …), for machine-readable output; "?" for
    /// a value outside the list.
    static const char* reasonName(ReportReason reason);

    /// Path parts, in the form of the findings' paths: `path` then member `key` (`.key`, or `["key"]` when
    /// the key is not a plain word, with `#occurrence` when an object holds the key more than once; 0 for
    /// none), or element `index` (`[index]`). Since 1.2.0.
    static UTF8String memberPath(const UTF8String& path, const UTF8String& key, int occurrence = 0);
    /// `path` then element `index` (`[index]`), in the form of the findings' paths. Since 1.2.0.
    static UTF8String elementPath(const UTF8String& path, int index);
    /// `text` as the findings show it: in double quotes, with JSON escapes for '"', '\\' and control
    /// bytes, so that no text can act on a terminal. Since 1.2.0.
    static UTF8String quoted(const UTF8String& text);
    /// The text the library's writer gives `value` in a design document: the shortest of cJSON's form that
    /// reads back as exactly the same double (0.30000000000000004); "null" for NaN and the infinities,
    /// which JSON cannot hold. Since 1.2.0.
    static UTF8String writtenNumber(double value);

private:
    friend class DocumentReportImp;
    DocumentReportImp* imp;
};

} // namespace veltrane::tessary::tavrel
