// SPDX-License-Identifier: MIT
#include "DocumentPaths.h"

#include <unordered_map>

namespace tavrel_inspect {

using namespace veltrane::tessary::tavrel;

std::string memberPath(const std::string& path, const std::string& key, int occurrence) {
    return DocumentFormat::memberPath(UTF8String(path), UTF8String(key), occurrence).toStdString();
}

std::string elementPath(const std::string& path, std::size_t index) {
    return DocumentFormat::elementPath(UTF8String(path), static_cast<int>(index)).toStdString();
}

bool parsePath(const std::string& path, std::vector<PathStep>& steps) {
    const UTF8String text(path);
    UTF8String key;
    int occurrence = 0, index = 0;
    for (std::size_t at = 0;;) {
        switch (DocumentFormat::readPathStep(text, at, key, occurrence, index)) {
        case PathStepKind::End:
            return true;
        case PathStepKind::Member:
            steps.push_back({PathStepKind::Member, key.toStdString(), occurrence, 0});
            break;
        case PathStepKind::Element:
            steps.push_back({PathStepKind::Element, std::string(), 0, static_cast<std::size_t>(index)});
            break;
        case PathStepKind::Malformed:
            return false;
        }
    }
}

namespace {

// The item a step leads to inside `item`: the member of that key (its occurrence, from 1) or the element
// of that index (an object's members count as elements, as the reader walks them); null when none.
const cJSON* follow(const cJSON* item, const PathStep& step) {
    if (!item || (!cJSON_IsArray(item) && !cJSON_IsObject(item))) return nullptr;
    std::size_t index = 0;
    int seen = 0;
    for (const cJSON* part = item->child; part; part = part->next, ++index) {
        if (step.kind == PathStepKind::Element) {
            if (index == step.index) return part;
        } else if (part->string && step.key == part->string) {
            if (++seen == (step.occurrence ? step.occurrence : 1)) return part;
        }
    }
    return nullptr;
}

bool atStepStart(const std::string& path, std::size_t at) {
    return at == path.size() || path[at] == '.' || path[at] == '[' || at == 0;
}

} // namespace

const DesignTreeNode* nodeAtPath(const cJSON* json, const DesignTreeNode& root, const DocumentReport& layout,
                                 const std::string& given, const cJSON*& element, std::string& error,
                                 bool& notAPath) {
    const std::string path = given == "." ? std::string() : given;
    std::vector<PathStep> steps;
    notAPath = !parsePath(path, steps);
    if (notAPath) {
        error = "--path " + given +
                ": not a path (paths look like children[3].properties.custom.x; \".\" is "
                "the top node)";
        return nullptr;
    }
    // Down the tree: the child whose element's path (the library's reading of the input) starts the path.
    const DesignTreeNode* node = &root;
    std::string reached;
    for (bool deeper = true; deeper && reached.size() < path.size();) {
        deeper = false;
        for (int i = 0; i < node->numberOfChildren() && !deeper; ++i) {
            UTF8String at;
            if (!layout.getNodePath(*node->getChild(i), at)) continue;
            const std::string next = at.toStdString();
            if (next.size() <= reached.size() || path.compare(0, next.size(), next) != 0 ||
                !atStepStart(path, next.size()))
                continue;
            node = node->getChild(i);
            reached = next;
            deeper = true;
        }
    }
    // A "children" element that made no node names no node.
    std::string restText = path.substr(reached.size());
    if (!restText.empty() && restText[0] == '.') restText.erase(0, 1);
    std::vector<PathStep> rest;
    parsePath(restText, rest);
    if (rest.size() >= 2 && rest[0].kind == PathStepKind::Member &&
        rest[0].key == DocumentFormat::childrenKey()) {
        const std::size_t kept = static_cast<std::size_t>(node->numberOfChildren());
        error = "--path " + given + ": no child node there (the library's reader keeps " +
                std::to_string(kept) + " child" + (kept == 1 ? "" : "ren") + " at " +
                (reached.empty() ? "the top" : reached) + ")";
        return nullptr;
    }
    // The rest names a part of the node's element.
    element = json;
    for (const PathStep& step : steps) element = follow(element, step);
    if (!element) {
        error = "--path " + given + ": no such part in the document";
        return nullptr;
    }
    return node;
}

namespace {

// A path without the occurrences of repeated keys ("#2"), which the input and the written text count
// apart; a text that is no path is its own shape.
std::string withoutOccurrences(const std::string& path) {
    const UTF8String text(path);
    UTF8String shape, key;
    int occurrence = 0, index = 0;
    for (std::size_t at = 0;;) {
        switch (DocumentFormat::readPathStep(text, at, key, occurrence, index)) {
        case PathStepKind::End:
            return shape.toStdString();
        case PathStepKind::Member:
            shape = DocumentFormat::memberPath(shape, key);
            break;
        case PathStepKind::Element:
            shape = DocumentFormat::elementPath(shape, index);
            break;
        case PathStepKind::Malformed:
            return path;
        }
    }
}

} // namespace

InputNumbering::InputNumbering(const DocumentReport& read, const DocumentReport& written)
    : read(read), written(written) {}

std::string InputNumbering::pathOf(int finding) const {
    UTF8String path, text, writtenPath, readPath;
    ReportReason reason;
    if (!written.getFinding(finding, path, reason, text)) return std::string();
    std::string shown = path.toStdString();
    const DesignTreeNode* node = written.getFindingNode(finding);
    if (!node || !written.getNodePath(*node, writtenPath) || !read.getNodePath(*node, readPath) ||
        shown.compare(0, writtenPath.length(), writtenPath.value()) != 0)
        return shown;
    // The node's path in the input, then the rest of the writer's path after the node's.
    std::string rest = shown.substr(writtenPath.length());
    if (readPath.isEmpty() && !rest.empty() && rest[0] == '.') rest.erase(0, 1);
    shown = readPath.toStdString() + rest;
    // Inside the node the writer counts repeated keys in its own text; where the reader named the same
    // member, its path is the input's (the last such member: the one whose value the tree holds).
    if (!shapesMade) {
        for (int i = 0; read.getFinding(i, readPath, reason, text); ++i)
            readByShape.emplace(std::hash<std::string>()(withoutOccurrences(readPath.toStdString())), i);
        shapesMade = true;
    }
    const std::string shape = withoutOccurrences(shown);
    const auto [first, end] = readByShape.equal_range(std::hash<std::string>()(shape));
    int last = -1;
    for (auto candidate = first; candidate != end; ++candidate)
        if (candidate->second > last && read.getFinding(candidate->second, readPath, reason, text) &&
            withoutOccurrences(readPath.toStdString()) == shape)
            last = candidate->second;
    if (last < 0) return shown;
    read.getFinding(last, readPath, reason, text);
    return readPath.toStdString();
}

} // namespace tavrel_inspect
