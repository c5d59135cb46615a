// SPDX-License-Identifier: MIT
#include "NodeText.h"

#include "Text.h"

#include <cctype>
#include <vector>

namespace tavrel_inspect {

using namespace veltrane::tessary::tavrel;

// Turns the library's nodes, properties and message types into the words, value texts and JSON
// that the tool shows. The words come from DocumentFormat, with fallbacks for node kinds and
// property types that have none. Values take two routes: valuesText builds a readable text from
// the typed values, while propertyJson parses the writer's own JSON back into an item.
const char* kindName(DesignTreeNode::DesignTreeNodeType type) {
    // The kind's words, its role in capitals: "geometry 2D".
    static const std::vector<std::string> names = [] {
        // Built once, on the first call, and not changed afterwards, so the pointers handed out
        // stay valid for later callers.
        std::vector<std::string> made;
        // The position in the list serves as the kind's value below, so the kinds must run without
        // gaps from Design, at 0, to View3d.
        for (int kind = DesignTreeNode::Design; kind <= DesignTreeNode::View3d; ++kind) {
            const auto each = static_cast<DesignTreeNode::DesignTreeNodeType>(kind);
            std::string name = DocumentFormat::typeWord(each);
            if (const char* role = DocumentFormat::roleWord(each)) {
                name += ' ';
                // The cast to unsigned char matters: toupper is undefined for a negative char.
                for (const char* c = role; *c; ++c)
                    name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
            }
            made.push_back(name);
        }
        return made;
    }();
    // The sign is tested before the cast, which would turn a negative type into a huge index.
    return type >= 0 && static_cast<std::size_t>(type) < names.size()
               ? names[static_cast<std::size_t>(type)].c_str()
               : "node";
}

const char* kindTypeWord(DesignTreeNode::DesignTreeNodeType type) {
    const char* word = DocumentFormat::typeWord(type);
    return word ? word : "";
}

const char* propertyKindName(Property::PropertyType type) {
    const char* word = DocumentFormat::propertyKindWord(type);
    return word ? word : "?";
}

const char* messageTypeName(DesignTreeNode::MessageType type) {
    return DocumentFormat::messageTypeWord(type);
}

std::string valuesText(const Property& property) {
    // A null property has no typed values to read, so it is answered before the loop, whatever its
    // size.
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
    // One value stands bare; none gives "[]", and true with false gives "[true, false]".
    if (values.size() == 1) return values.front();
    std::string list = "[";
    for (std::size_t i = 0; i < values.size(); ++i) list += (i ? ", " : "") + values[i];
    return list + "]";
}

cJSON* propertyJson(const Property& property) {
    const UTF8String written = DocumentFormat::propertyJSON(property);
    // The one value the writer leaves out is an empty name: shown as the empty text it is.
    if (written.isEmpty()) return cJSON_CreateString("");
    // The caller owns the returned item. A failed parse leaves null, which passes both checks
    // below and is returned.
    cJSON* item = cJSON_Parse(written.value());
    // cJSON would print some parsed numbers with digits lost: they print as the writer wrote them.
    if (cJSON_IsNumber(item)) {
        cJSON_Delete(item);
        // A raw item prints its text verbatim, so the number is not formatted again from a double.
        return cJSON_CreateRaw(written.value());
    }
    // Numbers inside a list get the same care, in place.
    if (item) writeNumbersAsTheLibrary(item);
    return item;
}

std::string nodeLabel(const DesignTreeNode& node) {
    UTF8String name;
    node.getName(name);
    std::string label = kindName(node.getType());
    if (!name.isEmpty()) label += " " + quoted(name);
    return label;
}

} // namespace tavrel_inspect
