// SPDX-License-Identifier: MIT
#include "document/DocumentText.h"

#include "document/NumberText.h"
#include "platform/NumericLocale.h"
#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"
#include "tree/PropertyImpl.h"

#include <cjson/cJSON.h>

#include <memory>
#include <new>
#include <vector>

namespace veltrane::tessary::tavrel {

namespace {

// cJSON answers null when it runs out of memory; the library reports that as the standard failure,
// never as a document with parts missing.
cJSON* made(cJSON* item) {
    if (!item) throw std::bad_alloc();
    return item;
}

// The item tree lives only while the tree it is made of stays unchanged (DocumentText): keys and string
// values are the tree's own texts and the format's words, referenced rather than copied, which saves two
// blocks per member.
void addMember(cJSON* object, const char* key, cJSON* item) {
    made(item);
    if (!cJSON_AddItemToObjectCS(object, key, item)) {
        cJSON_Delete(item);
        throw std::bad_alloc();
    }
}

void addElement(cJSON* array, cJSON* item) {
    made(item);
    if (!cJSON_AddItemToArray(array, item)) {
        cJSON_Delete(item);
        throw std::bad_alloc();
    }
}

cJSON* textItem(const char* text) { return cJSON_CreateStringReference(text); }

// Array members are filled after they are attached, so that a failure leaves nothing unowned.
cJSON* addArray(cJSON* object, const char* key) {
    cJSON* array = cJSON_CreateArray();
    addMember(object, key, array);
    return array;
}

} // namespace

const char* messageWord(DesignTreeNode::MessageType type) {
    switch (type) {
    case DesignTreeNode::Info:
        return keys::info;
    case DesignTreeNode::Warning:
        return keys::warning;
    case DesignTreeNode::Error:
        return keys::error;
    }
    return nullptr;
}

namespace {

bool isWrittenAsArray(const PropertyImpl& property) {
    return property.type != Property::Null && property.size() != 1;
}

// Whether the document of the tree nests its containers no deeper than cJSON reads, computed from the tree
// by the writer's own rules before anything is built: the recursive writer never meets a deep tree, and
// no pass over the item tree is needed. A node's object at nesting n holds its attribute arrays and
// "messages", "properties" and "children" at n + 1, messages and sections at n + 2, their arrays at n + 3;
// its children's objects are at n + 2.
bool readableDepth(const DesignTreeNodeImp& root) {
    std::vector<std::pair<const DesignTreeNodeImp*, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        for (const DesignTreeNode* child : node->children)
            pending.emplace_back(DesignTreeNodeImp::of(child), level + 2);
        // Nothing inside a node's object nests more than three levels deeper: only a node near the limit
        // needs a look at its properties and messages.
        if (level + 3 <= CJSON_NESTING_LIMIT) continue;
        int deepest = level;
        const auto reach = [&deepest](int depth) { deepest = depth > deepest ? depth : deepest; };
        for (const Property* property : node->properties) {
            const PropertyImpl& imp = *DesignTreeNodeImp::of(property);
            const bool array = isWrittenAsArray(imp);
            if (imp.section == DesignTreeNodeImp::internalSection()) {
                if (array) reach(level + 1);
            } else {
                reach(level + (array ? 3 : 2));
            }
        }
        if (!node->messages.empty()) reach(level + 1);
        for (const DesignTreeMessage& message : node->messages) {
            if (!messageWord(message.type)) continue;
            const bool parts = !message.argument1.isEmpty() || !message.argument2.isEmpty();
            reach(level + (parts ? 3 : 2));
        }
        if (!node->children.empty()) reach(level + 1);
        if (deepest > CJSON_NESTING_LIMIT) return false;
    }
    return true;
}

} // namespace

// Every finite number reads back bit for bit; the caller holds the "C" numeric locale (DocumentText).
void NumberPropertyImpl::addToJSON(cJSON* object) const {
    if (count == 1) return addMember(object, id.value(), createExactNumber((*this)[0]));
    cJSON* array = addArray(object, id.value());
    for (std::uint32_t i = 0; i < count; ++i) addElement(array, createExactNumber((*this)[i]));
}

void BooleanPropertyImpl::addToJSON(cJSON* object) const {
    if (count == 1) return addMember(object, id.value(), cJSON_CreateBool((*this)[0]));
    cJSON* array = addArray(object, id.value());
    for (std::uint32_t i = 0; i < count; ++i) addElement(array, cJSON_CreateBool((*this)[i]));
}

// An empty internal name is left out: resources and roots made from a text have none.
bool isLeftOut(const PropertyImpl& property) {
    return property.type == Property::String && property.size() == 1 && property.id == keys::name &&
           property.section == DesignTreeNodeImp::internalSection() &&
           static_cast<const StringPropertyImpl&>(property)[0].isEmpty();
}

void StringPropertyImpl::addToJSON(cJSON* object) const {
    if (count == 1) {
        if (isLeftOut(*this)) return;
        return addMember(object, id.value(), textItem((*this)[0].value()));
    }
    cJSON* array = addArray(object, id.value());
    for (std::uint32_t i = 0; i < count; ++i) addElement(array, textItem((*this)[i].value()));
}

void NullPropertyImpl::addToJSON(cJSON* object) const { addMember(object, id.value(), cJSON_CreateNull()); }

void DesignTreeNodeImp::nodeToJSON(cJSON* object) const {
    std::vector<const UTF8String*> sections;
    for (const Property* property : properties) {
        const UTF8String& section = of(property)->section;
        bool known = section == internalSection();
        for (const UTF8String* seen : sections) known = known || *seen == section;
        if (!known) sections.push_back(&section);
    }
    sectionToJSON(internalSection(), object);
    messagesToJSON(object);
    if (!sections.empty()) {
        cJSON* all = cJSON_CreateObject();
        addMember(object, keys::properties, all);
        for (const UTF8String* section : sections) {
            cJSON* members = cJSON_CreateObject();
            addMember(all, section->value(), members);
            sectionToJSON(*section, members);
        }
    }
    if (!children.empty()) {
        cJSON* list = addArray(object, keys::children);
        for (const DesignTreeNode* child : children) {
            cJSON* element = cJSON_CreateObject();
            addElement(list, element);
            of(child)->nodeToJSON(element);
        }
    }
}

void DesignTreeNodeImp::sectionToJSON(const UTF8String& section, cJSON* object) const {
    for (const Property* property : properties)
        if (of(property)->section == section) of(property)->addToJSON(object);
}

void DesignTreeNodeImp::messagesToJSON(cJSON* object) const {
    if (messages.empty()) return;
    cJSON* list = addArray(object, keys::messages);
    for (const DesignTreeMessage& message : messages) {
        const char* word = messageWord(message.type);
        if (!word) continue; // a type outside the three is kept in memory but not written
        cJSON* element = cJSON_CreateObject();
        addElement(list, element);
        addMember(element, keys::messageType, textItem(word));
        addMember(element, keys::messageCode, textItem(message.code.value()));
        if (message.argument1.isEmpty() && message.argument2.isEmpty()) {
            addMember(element, keys::messageText, textItem(message.text.value()));
            continue;
        }
        cJSON* parts = addArray(element, keys::messageText);
        addElement(parts, textItem(message.text.value()));
        addElement(parts, textItem(message.argument1.value()));
        if (!message.argument2.isEmpty()) addElement(parts, textItem(message.argument2.value()));
    }
}

DocumentText::DocumentText(const DesignTreeNodeImp& root) {
    // What cJSON would refuse to parse is not written: the document could never be read back.
    if (!readableDepth(root)) return;
    std::unique_ptr<cJSON, void (*)(cJSON*)> object(made(cJSON_CreateObject()), cJSON_Delete);
    {
        // Building checks number texts too, so the locale covers it as well as the print.
        NumericLocaleScope numbersWithPoint;
        root.nodeToJSON(object.get());
        printed = cJSON_PrintUnformatted(object.get());
    }
    if (!printed) throw std::bad_alloc();
    items = object.release();
}

DocumentText::~DocumentText() {
    cJSON_free(printed);
    cJSON_Delete(items);
}

} // namespace veltrane::tessary::tavrel
