// SPDX-License-Identifier: MIT
#pragma once

// Seeded, realistic design documents for the benchmarks. A document is first drawn as a plain
// description (Document), then either built through the library's API or built directly as a cJSON
// item tree; both give byte-identical text, so the cJSON side is a fair floor for the library side.

#include <tavrel/Tavrel.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct cJSON;

namespace tavrel_bench {

enum class Kind { Design, Folder, Resource, Geometry2d, Geometry3d, View2d, View3d };

struct UserProperty {
    enum class Type { String, Number, Boolean, Null, StringArray, NumberArray, BooleanArray };
    std::string id;
    Type type = Type::Null;
    std::vector<std::string> strings;
    std::vector<double> numbers; // booleans too, as 0 and 1
};

struct Section {
    std::string name;
    std::vector<UserProperty> properties;
};

struct Message {
    int type = 0;
    std::string text, code, argument1, argument2;
};

struct Node {
    Kind kind = Kind::Folder;
    std::string name, guid;
    std::string status, progress;
    int order = 0;
    std::string units;                    // geometry
    std::string role, urnPath, mime;      // resource
    int size = 0, resolution[2] = {0, 0}; // resource
    double viewBox[4] = {0, 0, 0, 0};     // 2D view
    float camera[12] = {};                // 3D view: two points, a unit vector, three scalars
    int cameraInteger = 0;                // 3D view
    std::vector<Section> sections;
    std::vector<Message> messages;
    std::vector<Node> children;
};

struct Document {
    Node root;
    std::size_t nodes = 0;
    std::size_t userProperties = 0;
};

// A document of exactly `nodes` nodes (the root included), the same for the same seed.
Document generateDocument(std::size_t nodes, std::uint64_t seed);
// A root holding one 3D geometry node with `properties` user properties over three sections.
Document generateWideNode(std::size_t properties, std::uint64_t seed);

// Builds the described tree under a new root bound to `path`; the caller owns the result.
veltrane::tessary::tavrel::Tavrel* buildTree(const Document& document, const char* path);
// The same document as a cJSON item tree, built directly; release it with cJSON_Delete.
cJSON* buildItems(const Document& document);

// The whole file as a string; empty when it cannot be read.
std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& text);

} // namespace tavrel_bench
