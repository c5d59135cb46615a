// SPDX-License-Identifier: MIT
#include "NodeText.h"

#include "Text.h"

#include <vector>

namespace tavrel_inspect {

using namespace veltrane::tessary::tavrel;

// Turns node kinds, property kinds, message types and property values into words, display text or
// new cJSON items. Each enum lookup has its own answer for a value it does not know: "node", an
// empty string, "?" or null. valuesText and propertyJson apply the same shape rule side by side,
// so a change to one usually needs the same change in the other. The words are string literals and
// need no freeing, while a cJSON item belongs to the caller.
const char* kindName(DesignTreeNode::DesignTreeNodeType type) {
    static const char* const names[] = {"design",      "folder",  "resource", "geometry 2D",
                                        "geometry 3D", "view 2D", "view 3D"};
    return type >= 0 && type <= 6 ? names[type] : "node";
}

const char* kindTypeWord(DesignTreeNode::DesignTreeNodeType type) {
    // Indexed by the enum's numeric value, so the order must match it: 3 and 4 both give
    // "geometry", where kindName tells 2D from 3D.
    static const char* const words[] = {"design",   "folder", "resource", "geometry",
                                        "geometry", "view",   "view"};
    return type >= 0 && type <= 6 ? words[type] : "";
}

const char* propertyKindName(Property::PropertyType type) {
    switch (type) {
    case Property::String:
        return "string";
    case Property::Number:
        return "number";
    case Property::Boolean:
        return "boolean";
    case Property::Null:
        return "null";
    }
    return "?";
}

const char* messageTypeName(DesignTreeNode::MessageType type) {
    switch (type) {
    case DesignTreeNode::Info:
        return "info";
    case DesignTreeNode::Warning:
        return "warning";
    case DesignTreeNode::Error:
        return "error";
    }
    // Callers must test for null before making a std::string of the result.
    return nullptr;
}

std::string valuesText(const Property& property) {
    // Decided before size() is looked at, so a Null property never prints as a list.
    if (property.getType() == Property::Null) return "null";
    std::vector<std::string> values;
    for (int i = 0; i < property.size(); ++i) {
        switch (property.getType()) {
        case Property::String: {
            UTF8String value;
            static_cast<const StringProperty&>(property).getValue(value, i);
            values.push_back(quoted(value));
            break;
        }
        case Property::Number:
            values.push_back(numberText(static_cast<const NumberProperty&>(property).getValue(i)));
            break;
        case Property::Boolean:
            values.push_back(static_cast<const BooleanProperty&>(property).getValue(i) ? "true" : "false");
            break;
        case Property::Null:
            break;
        }
    }
    // No values give "[]", and the booleans true and false give "[true, false]".
    if (values.size() == 1) return values.front();
    std::string list = "[";
    for (std::size_t i = 0; i < values.size(); ++i) list += (i ? ", " : "") + values[i];
    return list + "]";
}

namespace {

cJSON* valueJson(const Property& property, int index) {
    switch (property.getType()) {
    case Property::String: {
        UTF8String value;
        static_cast<const StringProperty&>(property).getValue(value, index);
        // cJSON copies the characters, so the item outlives the local `value`.
        return cJSON_CreateString(value.value());
    }
    case Property::Number:
        return numberItem(static_cast<const NumberProperty&>(property).getValue(index));
    case Property::Boolean:
        return cJSON_CreateBool(static_cast<const BooleanProperty&>(property).getValue(index));
    case Property::Null:
        break;
    }
    return cJSON_CreateNull();
}

} // namespace

cJSON* propertyJson(const Property& property) {
    if (property.getType() == Property::Null) return cJSON_CreateNull();
    if (property.size() == 1) return valueJson(property, 0);
    cJSON* array = cJSON_CreateArray();
    // The array takes ownership of each item, so deleting the array frees them all.
    for (int i = 0; i < property.size(); ++i) cJSON_AddItemToArray(array, valueJson(property, i));
    return array;
}

std::string nodeLabel(const DesignTreeNode& node) {
    UTF8String name;
    node.getName(name);
    std::string label = kindName(node.getType());
    if (!name.isEmpty()) label += " " + quoted(name);
    return label;
}

} // namespace tavrel_inspect
