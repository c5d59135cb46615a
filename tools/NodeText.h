// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Tavrel.h>

#include <cjson/cJSON.h>

#include <string>

namespace tavrel_inspect {

// Words and texts for nodes, properties and messages, shared by the tree view, the summary and the diff.

// "design", "folder", "resource", "geometry 2D", "geometry 3D", "view 2D", "view 3D".
const char* kindName(veltrane::tessary::tavrel::DesignTreeNode::DesignTreeNodeType type);
// The "type" word each kind is written with.
const char* kindTypeWord(veltrane::tessary::tavrel::DesignTreeNode::DesignTreeNodeType type);
const char* propertyKindName(veltrane::tessary::tavrel::Property::PropertyType type);
// "info", "warning", "error"; null for a type outside the three.
const char* messageTypeName(veltrane::tessary::tavrel::DesignTreeNode::MessageType type);

// The values of a property: a single value as it is, any other count as a list.
std::string valuesText(const veltrane::tessary::tavrel::Property& property);
// The property's value in the form the writer gives it: a single value as it is, other counts as an array;
// null only where cJSON could not allocate.
cJSON* propertyJson(const veltrane::tessary::tavrel::Property& property);
// Kind and name: folder "Models", or just resource.
std::string nodeLabel(const veltrane::tessary::tavrel::DesignTreeNode& node);

} // namespace tavrel_inspect
