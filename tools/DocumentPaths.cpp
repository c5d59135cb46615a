// SPDX-License-Identifier: MIT
#include "DocumentPaths.h"

#include "Text.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>

namespace tavrel_inspect {

using namespace veltrane::tessary::tavrel;

namespace {

// The reader takes the first member of a key.
const cJSON* firstMember(const cJSON* object, const char* key) {
    for (const cJSON* member = object->child; member; member = member->next)
        if (member->string && std::strcmp(member->string, key) == 0) return member;
    return nullptr;
}

const char* stringOf(const cJSON* item) { return cJSON_IsString(item) ? item->valuestring : nullptr; }

bool isPlainKey(const std::string& key) {
    if (key.empty() || std::isdigit(static_cast<unsigned char>(key[0]))) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '-';
    });
}

bool makesNode(const cJSON* element) {
    const char* type = stringOf(firstMember(element, "type"));
    if (!type) return false;
    if (std::strcmp(type, "folder") == 0 || std::strcmp(type, "resource") == 0) return true;
    if (std::strcmp(type, "geometry") != 0 && std::strcmp(type, "view") != 0) return false;
    const char* role = stringOf(firstMember(element, "role"));
    return role && (std::strcmp(role, "2d") == 0 || std::strcmp(role, "3d") == 0);
}

bool makesMessage(const cJSON* element) {
    if (!stringOf(firstMember(element, "type")) || !stringOf(firstMember(element, "code"))) return false;
    const cJSON* text = firstMember(element, "message");
    if (!text) return false;
    if (cJSON_IsString(text)) return true;
    if (!cJSON_IsArray(text) || !cJSON_IsString(text->child)) return false;
    return !text->child->next || cJSON_IsString(text->child->next);
}

// The elements of every member `key` of a node object (an object's members count as elements, as the
// reader walks them), in document order, that `keep` accepts.
std::vector<KeptElement> kept(const cJSON* node, const std::string& path, const char* key,
                              bool (*keep)(const cJSON*)) {
    std::vector<KeptElement> result;
    if (!cJSON_IsObject(node)) return result;
    std::unordered_map<std::string, int> counts;
    for (const cJSON* member = node->child; member; member = member->next)
        if (member->string) ++counts[member->string];
    int occurrence = 0;
    for (const cJSON* member = node->child; member; member = member->next) {
        if (!member->string || std::strcmp(member->string, key) != 0) continue;
        ++occurrence;
        const std::string container = memberPath(path, key, counts[key] > 1 ? occurrence : 0);
        std::unordered_map<std::string, int> seen, inner;
        if (cJSON_IsObject(member))
            for (const cJSON* e = member->child; e; e = e->next)
                if (e->string) ++inner[e->string];
        std::size_t index = 0;
        for (const cJSON* element = member->child; element; element = element->next, ++index) {
            if (!cJSON_IsObject(element) || !keep(element)) continue;
            std::string at;
            if (cJSON_IsObject(member) && element->string) {
                const int n = ++seen[element->string];
                at = memberPath(container, element->string, inner[element->string] > 1 ? n : 0);
            } else {
                at = elementPath(container, index);
            }
            result.push_back({element, at});
        }
    }
    return result;
}

} // namespace

std::string memberPath(const std::string& path, const std::string& key, int occurrence) {
    std::string result = isPlainKey(key) ? (path.empty() ? key : path + "." + key)
                                         : path + "[" + quoted(key.data(), key.size()) + "]";
    if (occurrence > 0) result += "#" + std::to_string(occurrence);
    return result;
}

std::string elementPath(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

std::vector<KeptElement> keptChildren(const cJSON* node, const std::string& path) {
    return kept(node, path, "children", makesNode);
}

std::vector<KeptElement> keptMessages(const cJSON* node, const std::string& path) {
    return kept(node, path, "messages", makesMessage);
}

const DesignTreeNode* nodeAtPath(const cJSON* json, const DesignTreeNode& root, const std::string& path,
                                 const cJSON*& element, std::string& error) {
    const DesignTreeNode* node = &root;
    std::string reached;
    // Each step is one child: the path reached so far plus the next child's part must be `path`'s start.
    while (reached.size() < path.size()) {
        const std::vector<KeptElement> children = keptChildren(json, reached);
        if (static_cast<int>(children.size()) != node->numberOfChildren()) {
            error = "--path " + path + ": the document's children at " +
                    (reached.empty() ? "the top" : reached) + " do not follow the library's reading";
            return nullptr;
        }
        bool found = false;
        for (std::size_t i = 0; i < children.size() && !found; ++i) {
            const std::string& next = children[i].path;
            if (path.compare(0, next.size(), next) != 0) continue;
            if (path.size() != next.size() && path[next.size()] != '.') continue;
            json = children[i].element;
            node = node->getChild(static_cast<int>(i));
            reached = next;
            found = true;
        }
        if (!found) {
            error = "--path " + path + ": no child node there (the library's reader keeps " +
                    std::to_string(children.size()) + " child" + (children.size() == 1 ? "" : "ren") +
                    " at " + (reached.empty() ? "the top" : reached) + ")";
            return nullptr;
        }
    }
    element = json;
    return node;
}

} // namespace tavrel_inspect
