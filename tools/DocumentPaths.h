// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Tavrel.h>

#include <cjson/cJSON.h>

#include <string>
#include <vector>

namespace tavrel_inspect {

// JSON paths in the form --check prints: children[2].properties.custom.x, a key that is not a plain word
// as ["like this"], the second of two members "x" of one object as x#2.
std::string memberPath(const std::string& path, const std::string& key, int occurrence = 0);
std::string elementPath(const std::string& path, std::size_t index);

// An element of a node object that the library's reader turns into a child node or a message, with its
// path. The lists follow the reader's rules, so entry i is the library's child (or message) i.
struct KeptElement {
    const cJSON* element;
    std::string path;
};
std::vector<KeptElement> keptChildren(const cJSON* node, const std::string& path);
std::vector<KeptElement> keptMessages(const cJSON* node, const std::string& path);

// The node at `path` (children[3].children[0]; "" is the root), found in the document `json` and followed
// down the library's tree `root`; `element` is its object in `json`. Null, with `error` set, when the path
// names no node or the reader skips the element it names.
const veltrane::tessary::tavrel::DesignTreeNode*
nodeAtPath(const cJSON* json, const veltrane::tessary::tavrel::DesignTreeNode& root, const std::string& path,
           const cJSON*& element, std::string& error);

} // namespace tavrel_inspect
