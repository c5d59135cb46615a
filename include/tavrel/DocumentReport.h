// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Export.h>
#include <tavrel/UTF8String.h>

#include <cstdint>

namespace veltrane::tessary::tavrel {

using core::string::UTF8String;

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
    ValueReplaced = 8,      ///< A single value replaced by a later member with the same identifier.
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
    EmptyArrayKind = 17  ///< A number or boolean property without values; reads back as a string one.
};

/// The findings of one openForRead, close or toJSON, for a caller who asks for them (Tavrel::setReport).
///
/// Each finding has the JSON path of the part (for example `children[2].properties.custom.x`,
/// `messages[1]`, or `status#2` for the second member of a repeated key; a key that is not a plain name
/// is written `["two words"]`), a reason, and a one-line text that starts with what happened ("dropped: …"
/// or "changed: was …, now …"). `path + ": " + text` is the line tavrel-inspect --check prints.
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
    /// True when some finding has `reason`.
    bool contains(ReportReason reason) const;
    /// Removes every finding.
    void clear();
    /// A stable lower-case name of `reason` ("unknown-node-kind", …), for machine-readable output; "?" for
    /// a value outside the list.
    static const char* reasonName(ReportReason reason);

private:
    friend class DocumentReportImp;
    DocumentReportImp* imp;
};

} // namespace veltrane::tessary::tavrel
