// SPDX-License-Identifier: MIT
#include "document/DocumentText.h"

#include "platform/NumericLocale.h"
#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"

#include <tavrel/DesignTreeFolderNode.h>
#include <tavrel/DesignTreeGeometry2dNode.h>
#include <tavrel/DesignTreeGeometry3dNode.h>
#include <tavrel/DesignTreeResourceNode.h>
#include <tavrel/DesignTreeView2dNode.h>
#include <tavrel/DesignTreeView3dNode.h>

#include <cjson/cJSON.h>

#include <cstring>

namespace veltrane::tessary::tavrel {

namespace {

int kindOf(const cJSON* item) { return item->type & 0xFF; }

// The first byte decides most comparisons without a call.
bool hasKey(const cJSON* item, const char* key) {
    return item->string && item->string[0] == key[0] && std::strcmp(item->string, key) == 0;
}

// The first member with `key` of an object (or an array, whose elements have no keys); null when absent.
const cJSON* firstMember(const cJSON* container, const char* key) {
    for (const cJSON* member = container->child; member; member = member->next)
        if (hasKey(member, key)) return member;
    return nullptr;
}

const char* stringOf(const cJSON* item) {
    return item && kindOf(item) == cJSON_String && item->valuestring ? item->valuestring : nullptr;
}

} // namespace

cJSON* parseDocument(const char* text) {
    cJSON* document;
    {
        NumericLocaleScope numbersWithPoint;
        document = cJSON_Parse(text);
    }
    if (document && kindOf(document) != cJSON_Object) {
        cJSON_Delete(document);
        return nullptr;
    }
    return document;
}

void DesignTreeNodeImp::nodeFromJSON(const cJSON* firstMember) {
    // Room for every property, child and message the members can make, so the lists grow once.
    std::size_t newProperties = 0;
    std::size_t newChildren = 0;
    std::size_t newMessages = 0;
    for (const cJSON* member = firstMember; member; member = member->next) {
        if (hasKey(member, keys::properties)) {
            for (const cJSON* section = member->child; section; section = section->next)
                for (const cJSON* item = section->child; item; item = item->next) ++newProperties;
        } else if (hasKey(member, keys::children)) {
            for (const cJSON* item = member->child; item; item = item->next) ++newChildren;
        } else if (hasKey(member, keys::messages)) {
            for (const cJSON* item = member->child; item; item = item->next) ++newMessages;
        } else {
            ++newProperties;
        }
    }
    reserve(newProperties, newChildren, newMessages);
    for (const cJSON* member = firstMember; member; member = member->next) {
        if (!member->string) continue;
        if (hasKey(member, keys::children))
            childrenFromJSON(member->child);
        else if (hasKey(member, keys::properties))
            propertiesFromJSON(member->child);
        else if (hasKey(member, keys::messages))
            messagesFromJSON(member->child);
        else
            propertyFromJSON(internalSection(), member);
    }
}

void DesignTreeNodeImp::childrenFromJSON(const cJSON* firstElement) {
    for (const cJSON* element = firstElement; element; element = element->next) {
        const char* type = stringOf(firstMember(element, keys::type));
        if (!type) continue;
        const char* nameText = stringOf(firstMember(element, keys::name));
        const UTF8String name(nameText ? nameText : "");
        DesignTreeNode* child = nullptr;
        if (std::strcmp(type, sNodeTypeNames[DesignTreeNode::Folder]) == 0) {
            child = createFolderNode(name);
        } else if (std::strcmp(type, sNodeTypeNames[DesignTreeNode::Resource]) == 0) {
            child = createResourceNode();
        } else {
            const bool geometry = std::strcmp(type, sNodeTypeNames[DesignTreeNode::Geometry3d]) == 0;
            const bool view = std::strcmp(type, sNodeTypeNames[DesignTreeNode::View3d]) == 0;
            const char* role = (geometry || view) ? stringOf(firstMember(element, keys::role)) : nullptr;
            const bool is2d = role && std::strcmp(role, keys::role2d) == 0;
            const bool is3d = role && std::strcmp(role, keys::role3d) == 0;
            if (geometry && is2d) child = createGeometry2dNode(name);
            if (geometry && is3d) child = createGeometry3dNode(name);
            if (view && is2d) child = createView2dNode(name);
            if (view && is3d) child = createView3dNode(name);
        }
        // An element of no usable kind is skipped with everything inside it.
        if (child) of(child)->nodeFromJSON(element->child);
    }
}

void DesignTreeNodeImp::propertiesFromJSON(const cJSON* firstSection) {
    for (const cJSON* section = firstSection; section; section = section->next) {
        if (!section->string) continue;
        const UTF8String name(section->string);
        for (const cJSON* member = section->child; member; member = member->next)
            if (member->string) propertyFromJSON(name, member);
    }
}

void DesignTreeNodeImp::messagesFromJSON(const cJSON* firstElement) {
    for (const cJSON* element = firstElement; element; element = element->next) {
        const char* type = stringOf(firstMember(element, keys::messageType));
        const char* code = stringOf(firstMember(element, keys::messageCode));
        const cJSON* message = firstMember(element, keys::messageText);
        if (!type || !code || !message) continue;
        const char* text = stringOf(message);
        const char* argument1 = "";
        const char* argument2 = "";
        if (!text && kindOf(message) == cJSON_Array) {
            const cJSON* first = message->child;
            text = stringOf(first);
            if (!text) continue;
            if (const cJSON* second = first->next) {
                argument1 = stringOf(second);
                if (!argument1) continue;
                if (const char* third = second->next ? stringOf(second->next) : nullptr) argument2 = third;
            }
        }
        if (!text) continue;
        DesignTreeNode::MessageType kind = DesignTreeNode::Info;
        if (std::strcmp(type, keys::warning) == 0) kind = DesignTreeNode::Warning;
        if (std::strcmp(type, keys::error) == 0) kind = DesignTreeNode::Error;
        addMessage(kind, text, code, argument1, argument2);
    }
}

void DesignTreeNodeImp::propertyFromJSON(const UTF8String& section, const cJSON* member) {
    const UTF8String id(member->string);
    switch (kindOf(member)) {
    case cJSON_False:
    case cJSON_True:
        createBooleanProperty(id, kindOf(member) == cJSON_True, section);
        break;
    case cJSON_NULL:
        createNullProperty(id, section);
        break;
    case cJSON_Number:
        createNumberProperty(id, member->valuedouble, section);
        break;
    case cJSON_String:
        createStringProperty(id, stringOf(member) ? member->valuestring : "", section);
        break;
    case cJSON_Array:
        arrayFromJSON(id, section, member->child);
        break;
    default:
        break; // objects (and anything else) are dropped with their content
    }
}

void DesignTreeNodeImp::arrayFromJSON(const UTF8String& id, const UTF8String& section,
                                      const cJSON* firstElement) {
    if (!firstElement) {
        createStringPropertyArray(id, section);
        return;
    }
    // The first element alone decides the kind. Later elements of another kind keep their place with the
    // kind's neutral value: 0, false or the empty text.
    switch (kindOf(firstElement)) {
    case cJSON_False:
    case cJSON_True: {
        BooleanProperty* property = createBooleanPropertyArray(id, section);
        for (const cJSON* e = firstElement; e; e = e->next) property->addValue(kindOf(e) == cJSON_True);
        break;
    }
    case cJSON_Number: {
        NumberProperty* property = createNumberPropertyArray(id, section);
        for (const cJSON* e = firstElement; e; e = e->next)
            property->addValue(kindOf(e) == cJSON_Number ? e->valuedouble : 0.0);
        break;
    }
    case cJSON_String: {
        StringProperty* property = createStringPropertyArray(id, section);
        for (const cJSON* e = firstElement; e; e = e->next) {
            const char* text = stringOf(e);
            property->addValue(text ? text : "");
        }
        break;
    }
    default:
        break; // led by null, an array or an object: nothing is stored
    }
}

} // namespace veltrane::tessary::tavrel
