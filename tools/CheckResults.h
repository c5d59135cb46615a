// SPDX-License-Identifier: MIT
#pragma once

#include "DocumentCheck.h"

#include <map>
#include <memory>
#include <string>

namespace tavrel_inspect {

// The counts at the end of a check of many documents.
struct CheckSummary {
    long documents = 0, clean = 0, withFindings = 0, unreadable = 0;
    std::map<std::string, long> byReason; // findings by reason name
    std::map<std::string, long> byError;  // unreadable documents by error code
    void add(const DocumentCheck& result);
    // 0 all clean, 1 some findings, 2 some document could not be read.
    int exitStatus() const;
};

// The results of a check in one of --format's forms, made a document at a time in the order given so
// that they can be written as they come: begin, then document for each, then end. Each answers the text
// to append to the output.
class CheckResultsWriter {
public:
    virtual ~CheckResultsWriter() = default;
    virtual std::string begin() { return {}; }
    virtual std::string document(const DocumentCheck& result) = 0;
    virtual std::string end(const CheckSummary& summary) = 0;
};

// The forms --format names: "text", "json", "sarif", "junit"; null for any other word.
std::unique_ptr<CheckResultsWriter> makeResultsWriter(const std::string& format, bool strict);
bool isResultsFormat(const std::string& format);

} // namespace tavrel_inspect
