// SPDX-License-Identifier: MIT
#include <tavrel/DocumentReport.h>

#include "document/DocumentReportImp.h"

#include "platform/NumericLocale.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace veltrane::tessary::tavrel {

namespace {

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

std::string memberPath(const std::string& path, const char* key, std::size_t keyLength, int occurrence) {
    std::string result = path;
    if (isPlainKey(key, keyLength)) {
        if (!result.empty()) result += '.';
        result.append(key, keyLength);
    } else {
        result += "[" + quotedText(key, keyLength) + "]";
    }
    if (occurrence > 0) result += "#" + std::to_string(occurrence);
    return result;
}

std::string elementPath(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

std::string numberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    NumericLocaleScope numbersWithPoint;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    if (std::strtod(buffer, nullptr) != value) std::snprintf(buffer, sizeof buffer, "%.17g", value);
    return buffer;
}

DocumentReport::DocumentReport() : imp(new DocumentReportImp) {}
DocumentReport::~DocumentReport() { delete imp; }

int DocumentReport::numberOfFindings() const { return static_cast<int>(imp->findings.size()); }

bool DocumentReport::getFinding(int index, UTF8String& path, ReportReason& reason, UTF8String& text) const {
    if (index < 0 || static_cast<std::size_t>(index) >= imp->findings.size()) return false;
    const ReportFinding& finding = imp->findings[static_cast<std::size_t>(index)];
    path = finding.path;
    reason = finding.reason;
    text = finding.text;
    return true;
}

bool DocumentReport::contains(ReportReason reason) const {
    for (const ReportFinding& finding : imp->findings)
        if (finding.reason == reason) return true;
    return false;
}

void DocumentReport::clear() { imp->findings.clear(); }

const char* DocumentReport::reasonName(ReportReason reason) {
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
    }
    return "?";
}

} // namespace veltrane::tessary::tavrel
