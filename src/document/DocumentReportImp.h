// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/DocumentReport.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace veltrane::tessary::tavrel {

// The step of the top-level object, which has no part of its own; and the mark of a step not known (yet):
// an item the walk made none for, a message without a path, a member a node's constructor makes.
inline constexpr std::int32_t topStep = -1;
inline constexpr std::int32_t unknownStep = -2;

// One part of a path and the place it hangs from: findings and nodes under one place share its parts, so
// a path costs its own last part, and its text is made only when it is asked for.
struct PathStep {
    std::int32_t parent; // topStep: the top-level object
    std::size_t length;  // of the whole path's text, so that it is made in one pass from its end
    std::string part;    // ".key", "[\"key\"]", "[3]", with "#2" after a repeated key
};

// One finding: where, why, and what happened.
struct ReportFinding {
    std::int32_t step; // topStep: the top-level object
    ReportReason reason;
    UTF8String text;
    const DesignTreeNode* node;
};

// A hash of this library's own, so that the map's code stays private to it (an instantiation on standard
// types alone would be exported).
struct NodeHash {
    std::size_t operator()(const DesignTreeNode* node) const { return std::hash<const void*>()(node); }
};

class DocumentReportImp {
public:
    static DocumentReportImp& of(DocumentReport& report) { return *report.imp; }

    std::int32_t step(std::int32_t parent, std::string part) {
        // A path's text has no "." before its first key.
        const std::size_t above = parent == topStep ? (!part.empty() && part[0] == '.' ? std::size_t(-1) : 0)
                                                    : steps[static_cast<std::size_t>(parent)].length;
        const std::size_t length = above + part.size();
        steps.push_back({parent, length, std::move(part)});
        return static_cast<std::int32_t>(steps.size() - 1);
    }
    // Whether the next finding is kept; one that is not is only counted (leaveOut), and needs no path.
    bool keeps() const { return limit < 0 || findings.size() < static_cast<std::size_t>(limit); }
    void leaveOut() { ++leftOut; }
    void add(std::int32_t at, ReportReason reason, const std::string& text, const DesignTreeNode* node) {
        if (keeps())
            findings.push_back({at, reason, UTF8String(text), node});
        else
            leaveOut();
    }
    // The number of findings met so far, kept or not: a finding's place in that order.
    std::size_t met() const { return findings.size() + leftOut; }
    void placeNode(const DesignTreeNode* node, std::int32_t at) { nodes[node] = at; }
    // The next message of `node` with its path (unknownStep: one without).
    void placeMessage(const DesignTreeNode* node, std::int32_t at) { messages[node].push_back(at); }
    std::string path(std::int32_t at) const;
    void clear();

    std::vector<PathStep> steps;
    std::vector<ReportFinding> findings;
    std::unordered_map<const DesignTreeNode*, std::int32_t, NodeHash> nodes;
    std::unordered_map<const DesignTreeNode*, std::vector<std::int32_t>, NodeHash> messages;
    int limit = -1;
    std::size_t leftOut = 0;
};

// Path parts as the findings show them: a plain key after a ".", any other key as ["…"], a repeated key
// with its occurrence (from 1) after a "#", an element as [index]. The parts have no leading "." before
// the first key: DocumentReportImp::path drops it. The marks are the form's, also for reading a path back
// (DocumentFormat::readPathStep).
inline constexpr char keyMark = '.';
inline constexpr char openMark = '[';
inline constexpr char closeMark = ']';
inline constexpr char occurrenceMark = '#';
std::string memberPart(const char* key, std::size_t keyLength, int occurrence);
std::string elementPart(std::size_t index);
std::string memberPath(const std::string& path, const char* key, std::size_t keyLength, int occurrence);
// A text in double quotes with JSON escapes for '"', '\\' and control bytes.
std::string quotedText(const char* text, std::size_t length);
// A number as a finding shows it: the writer's text, with NaN and ±Infinity by name.
std::string numberText(double value);

} // namespace veltrane::tessary::tavrel
