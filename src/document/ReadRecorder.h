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

// The part of the input the reader is at, made only while a report is recorded.
struct ReadTrail {
    ReadRecorder* recorder;
    const cJSON* item;

    ReadTrail at(const cJSON* part) const { return {recorder, part}; }
};

// Collects the reader's findings. Paths are worked out only for what is recorded, from a map of each item's
// container that is built the first time one is needed: a read that finds nothing never builds it, and a
// path costs its depth, not a walk over the siblings before each part.
class ReadRecorder {
public:
    ReadRecorder(DocumentReportImp& into, const cJSON* document) : report(into), top(document) {}

    ReadTrail start() { return {this, top}; }

    void record(const ReadTrail& at, ReportReason reason, const std::string& text) {
        record(at.item, reason, text);
    }
    void record(const cJSON* item, ReportReason reason, const std::string& text);
    // The JSON path of `item`, in tavrel-inspect's form.
    std::string path(const cJSON* item);

    // The member that last stored into each property, for a later member that replaces its value.
    std::unordered_map<const Property*, const cJSON*> origins;

private:
    struct Place {
        const cJSON* container;
        std::size_t index; // in an array
        int occurrence;    // of a repeated key in an object, from 1; 0 when the key is not repeated
    };
    void mapPlaces();

    DocumentReportImp& report;
    const cJSON* top;
    std::unordered_map<const cJSON*, Place> places;
};

// A JSON item as compact JSON, cut after about 72 bytes ("..." marks a cut); numbers by numberText.
std::string itemText(const cJSON* item);

} // namespace veltrane::tessary::tavrel
