// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/DocumentReport.h>

#include "document/DocumentReportImp.h"
#include "document/OriginTable.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

struct cJSON;

namespace veltrane::tessary::tavrel {

class DesignTreeNode;
class DocumentReportImp;
class Property;
class ReadRecorder;

// The part of the input the reader is at and the node it reads into, made only while a report is
// recorded.
struct ReadTrail {
    ReadRecorder* recorder;
    const cJSON* item;
    const DesignTreeNode* node;
    std::int32_t step; // the report's step of `item` where the walk made it; unknownStep elsewhere

    ReadTrail at(const cJSON* part) const { return {recorder, part, node, unknownStep}; }
};

// Where an item lies: its container, its index there and the occurrence of its key.
struct ItemPlace {
    const cJSON* container;
    std::uint32_t index;     // in an array
    std::int32_t occurrence; // of a repeated key in an object, from 1; 0 when the key is not repeated
};

// A hash of this library's own, so that the map's code stays private to it.
struct ItemHash {
    std::size_t operator()(const cJSON* item) const { return std::hash<const void*>()(item); }
};

// Collects the reader's findings. Paths are shared steps of the report, made once per item that a finding
// or a node needs, from a map of each item's place built by one walk the first time one is needed: a read
// that finds nothing never builds it, and a finding costs its own part of the path, not its depth.
class ReadRecorder {
public:
    ReadRecorder(DocumentReportImp& into, const cJSON* document, const char* text, std::size_t length);

    ReadTrail start(const DesignTreeNode* node) {
        root = node;
        placeNode(node, top, topStep);
        return {this, top, node, topStep};
    }

    void record(const ReadTrail& at, ReportReason reason, const std::string& text);
    void record(const cJSON* item, const DesignTreeNode* node, ReportReason reason, const std::string& text);
    // The step of `part` below the step `parent` (unknownStep: worked out from the map of places).
    std::int32_t stepBelow(std::int32_t parent, const cJSON* part, std::string text);
    // The node `element` made, for the report's node paths, and the next message of `node`. The walk
    // gives the steps of elements in arrays, so that a read that finds nothing builds no map of places.
    void placeNode(const DesignTreeNode* node, const cJSON* element, std::int32_t step);
    void placeMessage(const DesignTreeNode* node, std::int32_t step);
    // The JSON path of `item`, as a finding shows it.
    std::string path(const cJSON* item);
    // Records the keys and strings that an escaped zero byte cut, when the text holds one.
    void recordCutStrings();

    // A value replaced by a later member: its finding stands only if the property does not end with that
    // value again (settleReplacedValues, after the read).
    struct Replaced {
        std::size_t finding;
        const Property* property;
        const cJSON* member;
    };
    std::vector<Replaced> replaced;
    // The number of findings met so far, kept or not.
    std::size_t findingsSoFar() const;
    // Whether the report keeps the next finding: a text that costs a path is made only then.
    bool keeping() const;
    void withdraw(const std::vector<std::size_t>& findings);

    // The members whose value each property holds (several when they set the same value), for a later
    // member that replaces it: the last one per property, the earlier ones of a join apart, as joins are
    // rare. Only a member of the same node can replace a value, so they are kept per node while its
    // members are read (beginNode, endNode): a node's few are searched where they lie, in the cache, and
    // only a node with many goes to the table.
    bool hasOrigin(const Property* property) const { return lastOriginOf(property) != nullptr; }
    std::vector<const cJSON*> originsOf(const Property* property) const;
    void storedBy(const Property* property, const cJSON* member, bool joins);
    struct OriginFrame {
        std::size_t start; // the node's first entry in nodeOrigins
        bool hashed;       // its entries are in lastOrigin instead
    };
    // Starts the origins of a node whose members are read next; endNode(what beginNode gave) drops them
    // and goes back to the node around it.
    OriginFrame beginNode();
    void endNode(OriginFrame outer);

private:
    void mapPlaces();
    std::int32_t stepOf(const cJSON* item);
    // The node whose element holds `item`.
    const DesignTreeNode* nodeHolding(const cJSON* item);

    DocumentReportImp& report;
    const cJSON* top;
    const char* text;
    std::size_t length;
    std::unordered_map<const cJSON*, ItemPlace, ItemHash> places;
    std::unordered_map<const cJSON*, std::int32_t, ItemHash> steps;
    std::unordered_map<const cJSON*, const DesignTreeNode*, ItemHash> made;
    struct PropertyHash {
        std::size_t operator()(const Property* property) const { return std::hash<const void*>()(property); }
    };
    const cJSON* lastOriginOf(const Property* property) const;
    const cJSON*& lastOriginSlot(const Property* property);
    struct Origin {
        const Property* property;
        const cJSON* member;
    };
    std::vector<Origin> nodeOrigins;
    OriginFrame frame{0, false};
    OriginTable lastOrigin;
    std::unordered_map<const Property*, std::vector<const cJSON*>, PropertyHash> joinedOrigins;
    const DesignTreeNode* root = nullptr;
};

// Withdraws the findings of replaced values that the read ended with after all (src/document/JsonReader.cpp).
void settleReplacedValues(ReadRecorder& recorder);

// A JSON item as compact JSON, cut after about 72 bytes ("..." marks a cut); numbers by numberText.
std::string itemText(const cJSON* item);

} // namespace veltrane::tessary::tavrel
