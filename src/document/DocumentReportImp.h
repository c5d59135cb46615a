// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/DocumentReport.h>

#include <string>
#include <vector>

namespace veltrane::tessary::tavrel {

// One finding: where, why, and what happened.
struct ReportFinding {
    UTF8String path;
    ReportReason reason;
    UTF8String text;
};

class DocumentReportImp {
public:
    static DocumentReportImp& of(DocumentReport& report) { return *report.imp; }

    void add(const std::string& path, ReportReason reason, const std::string& text) {
        findings.push_back({UTF8String(path), reason, UTF8String(text)});
    }

    std::vector<ReportFinding> findings;
};

// Path parts as tavrel-inspect prints them: a plain key after a ".", any other key as ["…"], a repeated key
// with its occurrence (from 1) after a "#", an element as [index].
std::string memberPath(const std::string& path, const char* key, std::size_t keyLength, int occurrence);
std::string elementPath(const std::string& path, std::size_t index);
// A text in double quotes with JSON escapes for '"', '\\' and control bytes.
std::string quotedText(const char* text, std::size_t length);
// A number as a person reads it: NaN and ±Infinity by name, otherwise the shortest of 15 or 17 digits that
// reads back.
std::string numberText(double value);

} // namespace veltrane::tessary::tavrel
