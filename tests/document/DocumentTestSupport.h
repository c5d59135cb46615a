// SPDX-License-Identifier: MIT
#pragma once

// Helpers for the document tests: texts of a tree, documents from byte buffers, folder listings.

#include "support/TestSupport.h"

#include <tavrel/Tavrel.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tavrel_test {

namespace tv = veltrane::tessary::tavrel;
using veltrane::tessary::core::string::UTF8String;

// A string of exactly the bytes given, so that the reader sees no more than the input.
inline UTF8String bytes(const std::string& s) { return UTF8String(s.data(), s.size()); }

// The design document of the tree as it is now.
inline std::string jsonOf(const tv::Tavrel& doc) {
    UTF8String json;
    if (!doc.toJSON(json)) return "<toJSON failed>";
    return text(json);
}

// The message of the document's last failure, or "<none>".
inline std::string messageOf(const tv::Tavrel& doc) {
    UTF8String message;
    return doc.getErrorMessage(message) ? text(message) : "<none>";
}

// Each document built from a text gets this GUID, so that expected texts can be written out in full.
inline constexpr char rootGuid[] = "R";
inline const std::string rootPrefix = R"({"version":"2.0","type":"design","guid":"R","urn":"$file$")";

inline void fixGuid(tv::DesignTreeNode& node, const char* guid) {
    node.createStringProperty("guid", guid, tv::Property::sInternal);
}

// A report's findings as (path, reason), in their order.
using Findings = std::vector<std::pair<std::string, tv::ReportReason>>;

inline Findings findingsOf(const tv::DocumentReport& report) {
    Findings found;
    for (int i = 0; i < report.numberOfFindings(); ++i) {
        UTF8String path, line;
        tv::ReportReason reason;
        report.getFinding(i, path, reason, line);
        found.emplace_back(text(path), reason);
    }
    return found;
}

// The names in a folder, sorted: shows stray temporary files.
inline std::vector<std::string> listing(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace tavrel_test
