// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Tavrel.h>

#include <cjson/cJSON.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace tavrel_inspect {

// JSON paths in the form --check prints: children[2].properties.custom.x, a key that is not a plain word
// as ["like this"], the second of two members "x" of one object as x#2.
std::string memberPath(const std::string& path, const std::string& key, int occurrence = 0);
std::string elementPath(const std::string& path, std::size_t index);

// One step of a path: a Member `key` (with `occurrence`, from 1, where its object repeats the key; 0 where
// it does not) or an Element `index` (an object's members count as elements, as the reader walks them).
struct PathStep {
    veltrane::tessary::tavrel::PathStepKind kind;
    std::string key;
    int occurrence;
    std::size_t index;
};
// The steps of `path` in the form the library prints ("" is the top node); false for any other text, so
// that one part has one path.
bool parsePath(const std::string& path, std::vector<PathStep>& steps);

// The node at `path` (children[3].children[0]; "" or "." is the root), or the node that holds the part
// `path` names (children[3].messages[1]); `element` is the item at `path` in `json`. The children are
// those of the library's reading, `layout` the report of that reading, so that the numbers count the
// file's own elements. Null, with `error` set, when the path names nothing, names a "children" element that
// the reader skips, or is no path at all (`notAPath`).
const veltrane::tessary::tavrel::DesignTreeNode*
nodeAtPath(const cJSON* json, const veltrane::tessary::tavrel::DesignTreeNode& root,
           const veltrane::tessary::tavrel::DocumentReport& layout, const std::string& path,
           const cJSON*& element, std::string& error, bool& notAPath);

// The writer's findings named by the input's numbering: a finding's node's path in the read report, then the
// rest of the writer's path after the node's path in the writer's report; where the reader has a finding of
// the same member (the same path but for the occurrences of repeated keys), that finding's path.
class InputNumbering {
public:
    InputNumbering(const veltrane::tessary::tavrel::DocumentReport& read,
                   const veltrane::tessary::tavrel::DocumentReport& written);
    std::string pathOf(int writtenFinding) const;

private:
    const veltrane::tessary::tavrel::DocumentReport& read;
    const veltrane::tessary::tavrel::DocumentReport& written;
    // The reader's findings by the hash of their path without occurrences, made when first asked: a
    // listing whose writer finds nothing pays nothing, and each finding costs an entry, not its path.
    mutable std::unordered_multimap<std::size_t, int> readByShape;
    mutable bool shapesMade = false;
};

} // namespace tavrel_inspect
