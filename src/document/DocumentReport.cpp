// SPDX-License-Identifier: MIT
#include <tavrel/DocumentReport.h>

#include <tavrel/DocumentFormat.h>

#include "document/DocumentReportImp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

namespace veltrane::tessary::tavrel {

namespace {

// A plain key holds none of the path marks, so readPathStep can find its end by looking for the
// next mark. A key that is empty or starts with a digit, such as 2nd, is not plain and goes in
// brackets and quotes. The casts to unsigned char matter: the ctype functions are undefined for
// negative values.
bool isPlainKey(const char* key, std::size_t length) {
    if (length == 0 || std::isdigit(static_cast<unsigned char>(key[0]))) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(key[i]);
        if (!std::isalnum(c) && c != '_' && c != '$' && c != '-') return false;
    }
    return true;
}

} // namespace

std::string quotedText(const char* text, std::size_t length) {
    std::string out = "\"";
    for (std::size_t i = 0; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", byte);
                out += escape;
            } else {
                out += static_cast<char>(byte);
            }
        }
    }
    return out + "\"";
}

// The key name with occurrence 0 gives .name, and the key a b with occurrence 2 gives ["a b"]#2.
// DocumentFormat::readPathStep rebuilds parts with this function to check a path, so a change here
// also changes which paths it accepts.
std::string memberPart(const char* key, std::size_t keyLength, int occurrence) {
    std::string part;
    if (isPlainKey(key, keyLength)) {
        part.reserve(keyLength + 1);
        part += keyMark;
        part.append(key, keyLength);
    } else {
        part = openMark + quotedText(key, keyLength) + closeMark;
    }
    if (occurrence > 0) part += occurrenceMark + std::to_string(occurrence);
    return part;
}

std::string elementPart(std::size_t index) { return openMark + std::to_string(index) + closeMark; }

std::string memberPath(const std::string& path, const char* key, std::size_t keyLength, int occurrence) {
    const std::string part = memberPart(key, keyLength, occurrence);
    // Only the "." of a first plain key is dropped; a bracketed first key keeps its "[".
    return path.empty() && part[0] == keyMark ? part.substr(1) : path + part;
}

std::string numberText(double value) {
    // The values that are not finite are named here, before the writer's number text is asked for.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return DocumentReport::writtenNumber(value).toStdString();
}

std::string DocumentReportImp::path(std::int32_t at) const {
    // Both topStep and unknownStep give an empty path, so a caller that must tell them apart tests
    // the step first.
    if (at < 0) return std::string();
    // Filled from the end: each step's part goes before its child's, and the first loses its ".".
    std::string text(steps[static_cast<std::size_t>(at)].length, '\0');
    std::size_t end = text.size();
    for (; at >= 0; at = steps[static_cast<std::size_t>(at)].parent) {
        const std::string& part = steps[static_cast<std::size_t>(at)].part;
        // For the steps .children, [0] and .name the text has 16 bytes: .name goes to 11, [0] to
        // 8, and only 8 bytes are left for the 9 of .children, so the copy starts at its second
        // byte and the "." falls away.
        const std::size_t size = std::min(part.size(), end);
        end -= size;
        part.copy(&text[end], size, part.size() - size);
    }
    return text;
}

// The limit is a setting, not a result, and stays as it was set.
void DocumentReportImp::clear() {
    findings.clear();
    leftOut = 0;
    steps.clear();
    nodes.clear();
    messages.clear();
}

DocumentReport::DocumentReport() : imp(new DocumentReportImp) {}
DocumentReport::~DocumentReport() { delete imp; }

int DocumentReport::numberOfFindings() const { return static_cast<int>(imp->findings.size()); }

bool DocumentReport::getFinding(int index, UTF8String& path, ReportReason& reason, UTF8String& text) const {
    // An index out of range leaves path, reason and text unchanged. The path's text is built anew
    // on each call, from the finding's step.
    if (index < 0 || static_cast<std::size_t>(index) >= imp->findings.size()) return false;
    const ReportFinding& finding = imp->findings[static_cast<std::size_t>(index)];
    path = UTF8String(imp->path(finding.step));
    reason = finding.reason;
    text = finding.text;
    return true;
}

bool DocumentReport::contains(ReportReason reason) const {
    // Looks only at the findings that were kept; one left out by the limit is counted but its
    // reason is not stored.
    for (const ReportFinding& finding : imp->findings)
        if (finding.reason == reason) return true;
    return false;
}

void DocumentReport::clear() { imp->clear(); }

// Every negative limit is stored as -1, which means no limit. A lower limit removes nothing
// already kept; it only decides about findings added later.
void DocumentReport::setFindingLimit(int limit) { imp->limit = limit < 0 ? -1 : limit; }

int DocumentReport::findingLimit() const { return imp->limit; }

int DocumentReport::numberOfFindingsLeftOut() const {
    constexpr auto most = static_cast<std::size_t>(std::numeric_limits<int>::max());
    // The count is a size_t, so it is held at the largest int instead of wrapping to a negative
    // number.
    return static_cast<int>(std::min(imp->leftOut, most));
}

const DesignTreeNode* DocumentReport::getFindingNode(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= imp->findings.size()) return nullptr;
    // The report stores just the address and does not own the node, so the pointer is of use only
    // while that node lives.
    return imp->findings[static_cast<std::size_t>(index)].node;
}

bool DocumentReport::getNodePath(const DesignTreeNode& node, UTF8String& path) const {
    // Nodes are looked up by address, so an equal node elsewhere, such as a copy, is not found.
    const auto found = imp->nodes.find(&node);
    if (found == imp->nodes.end()) return false;
    path = UTF8String(imp->path(found->second));
    return true;
}

bool DocumentReport::getMessagePath(const DesignTreeNode& node, int index, UTF8String& path) const {
    const auto found = imp->messages.find(&node);
    if (found == imp->messages.end() || index < 0 || static_cast<std::size_t>(index) >= found->second.size())
        return false;
    // The index counts the node's messages in the order placeMessage was called. Messages without
    // a path hold a place there too, as unknownStep, which keeps the later ones at their own
    // index.
    const std::int32_t step = found->second[static_cast<std::size_t>(index)];
    if (step == unknownStep) return false;
    path = UTF8String(imp->path(step));
    return true;
}

UTF8String DocumentReport::memberPath(const UTF8String& path, const UTF8String& key, int occurrence) {
    return DocumentFormat::memberPath(path, key, occurrence);
}

UTF8String DocumentReport::elementPath(const UTF8String& path, int index) {
    return DocumentFormat::elementPath(path, index);
}

UTF8String DocumentReport::quoted(const UTF8String& text) { return DocumentFormat::quoted(text); }

UTF8String DocumentReport::writtenNumber(double value) { return DocumentFormat::writtenNumber(value); }

const char* DocumentReport::reasonName(ReportReason reason) {
    // A new reason needs its own case here, or it reads as "?", like a value outside the
    // enumeration.
    switch (reason) {
    case ReportReason::UnknownNodeKind:
        return "unknown-node-kind";
    case ReportReason::ObjectValue:
        return "object-value";
    case ReportReason::UnusableArray:
        return "unusable-array";
    case ReportReason::ElementReplaced:
        return "element-replaced";
    case ReportReason::MessageSkipped:
        return "message-skipped";
    case ReportReason::MessageTypeChanged:
        return "message-type-changed";
    case ReportReason::MessagePartIgnored:
        return "message-part-ignored";
    case ReportReason::NotAContainer:
        return "not-a-container";
    case ReportReason::ValueReplaced:
        return "value-replaced";
    case ReportReason::ValuesMerged:
        return "values-merged";
    case ReportReason::NotFinite:
        return "not-finite";
    case ReportReason::SkippedByReaders:
        return "skipped-by-readers";
    case ReportReason::MessageNotWritten:
        return "message-not-written";
    case ReportReason::ReservedIdentifier:
        return "reserved-identifier";
    case ReportReason::InvalidUTF8:
        return "invalid-utf8";
    case ReportReason::ZeroByte:
        return "zero-byte";
    case ReportReason::SameIdentifier:
        return "same-identifier";
    case ReportReason::EmptyArrayKind:
        return "empty-array-kind";
    case ReportReason::CutAtZeroByte:
        return "cut-at-zero-byte";
    }
    return "?";
}

} // namespace veltrane::tessary::tavrel
