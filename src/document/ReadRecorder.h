// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/DocumentReport.h>

#include <string>
#include <unordered_map>

struct cJSON;

namespace veltrane::tessary::tavrel {

class DocumentReportImp;
class Property;
class ReadRecorder;

// Where the reader is in the input: one link per level, on the stack, made only while a report is
// recorded. `item` is a member or element of `container` (null at the top-level object).
struct ReadTrail {
    ReadRecorder* recorder;
    const ReadTrail* up;
    const cJSON* container;
    const cJSON* item;

    ReadTrail below(const cJSON* inside, const cJSON* part) const { return {recorder, this, inside, part}; }
};

// Collects the reader's findings. The path text of a part is built only when it is recorded.
class ReadRecorder {
public:
    explicit ReadRecorder(DocumentReportImp& into) : report(into) {}

    // The top of the trail: the document's object.
    ReadTrail top(const cJSON* document) { return {this, nullptr, nullptr, document}; }

    void record(const ReadTrail& at, ReportReason reason, const std::string& text);
    void recordAt(const std::string& path, ReportReason reason, const std::string& text);
    static std::string path(const ReadTrail& at);

    // The path of the member that last stored into each property, for a later member that replaces it.
    std::unordered_map<const Property*, std::string> origins;

private:
    DocumentReportImp& report;
};

// A JSON item as compact JSON, cut after about 72 bytes ("..." marks a cut); numbers by numberText.
std::string itemText(const cJSON* item);

} // namespace veltrane::tessary::tavrel
