// SPDX-License-Identifier: MIT
#include "document/DocumentText.h"

#include "document/ChildListReader.h"
#include "document/DocumentReportImp.h"
#include "document/ReadRecorder.h"
#include "platform/MemoryPages.h"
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

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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

// cJSON allocates an element's items in the order it parses them, so they lie between the element and its
// next sibling. Asking for the first few kilobytes up front lets memory deliver a node's items together
// rather than one miss after another as the reader follows their links.
void prefetchItems(const cJSON* element) {
    constexpr std::uintptr_t reach = 8192;
    const auto from = reinterpret_cast<std::uintptr_t>(element);
    const auto next = reinterpret_cast<std::uintptr_t>(element->next);
    prefetchRange(from, next > from && next - from < reach ? next : from + reach);
}

bool isContainer(const cJSON* item) { return kindOf(item) == cJSON_Array || kindOf(item) == cJSON_Object; }

// What a member stores nothing as.
constexpr int noPropertyKind = -1;

// The kind of property (Property::PropertyType) a value stores, alone or as an array's first element
// (null for an empty array), or noPropertyKind. Every part of the reader asks here.
int storedKindOf(const cJSON* item, bool inArray) {
    if (!item) return Property::String; // [] is a string property without values
    switch (kindOf(item)) {
    case cJSON_False:
    case cJSON_True:
        return Property::Boolean;
    case cJSON_NULL:
        return inArray ? noPropertyKind : Property::Null;
    case cJSON_Number:
        return Property::Number;
    case cJSON_String:
        return Property::String;
    default:
        return noPropertyKind;
    }
}

int storedKind(const cJSON* member) {
    return kindOf(member) == cJSON_Array ? storedKindOf(member->child, true) : storedKindOf(member, false);
}

// The single value of a property as JSON text, for "changed: was …".
std::string valueText(const Property& property) {
    switch (property.getType()) {
    case Property::String: {
        UTF8String text;
        static_cast<const StringProperty&>(property).getValue(text, 0);
        return quotedText(text.value(), text.length());
    }
    case Property::Number:
        return numberText(static_cast<const NumberProperty&>(property).getValue(0));
    case Property::Boolean:
        return static_cast<const BooleanProperty&>(property).getValue(0) ? "true" : "false";
    case Property::Null:
        break;
    }
    return "null";
}

const char* kindName(const cJSON* item) {
    switch (kindOf(item)) {
    case cJSON_False:
    case cJSON_True:
        return "a boolean";
    case cJSON_NULL:
        return "null";
    case cJSON_Number:
        return "a number";
    case cJSON_String:
        return "a string";
    case cJSON_Array:
        return "an array";
    default:
        return "an object";
    }
}

// Why an element of "children" makes no node.
std::string whyNoNode(const cJSON* element) {
    if (kindOf(element) != cJSON_Object) return "not a node object";
    const cJSON* type = firstMember(element, keys::type);
    const char* word = stringOf(type);
    if (!word) return type ? "its \"type\" is not a string" : "no \"type\"";
    if (std::strcmp(word, keys::kindWords[DesignTreeNode::Design].type) == 0)
        return "a design cannot be a child";
    if (keys::typeTakesRole(word))
        return std::string("no \"") + keys::role + "\" of \"" + keys::role2d + "\" or \"" + keys::role3d +
               "\"";
    return "no node type \"" + std::string(word) + "\"";
}

} // namespace

int childKindOfWords(const char* type, const char* role) {
    const int kind = keys::kindOfWords(type, role);
    return kind == keys::noWords || kind == DesignTreeNode::Design ? noNodeKind : kind;
}

cJSON* parseDocument(const char* text) {
    const char* stop = nullptr;
    return parseDocument(text, stop);
}

cJSON* parseDocument(const char* text, const char*& stop) {
    const char* kind = nullptr;
    return parseDocument(text, stop, kind);
}

cJSON* parseDocument(const char* text, const char*& stop, const char*& topKind) {
    cJSON* document;
    stop = nullptr;
    {
        NumericLocaleScope numbersWithPoint;
        // cJSON_Parse is this call without the end pointer; the end pointer, unlike cJSON_GetErrorPtr, is
        // this call's own, so the failure position is right while other threads parse.
        const char* end = nullptr;
        document = cJSON_ParseWithOpts(text, &end, 0);
        if (!document) stop = end ? end : text;
    }
    if (document && kindOf(document) != cJSON_Object) {
        topKind = kindName(document);
        cJSON_Delete(document);
        return nullptr;
    }
    return document;
}

void DesignTreeNodeImp::nodeFromJSON(const cJSON* firstMember) { nodeFromJSON(firstMember, nullptr); }
void DesignTreeNodeImp::childrenFromJSON(const cJSON* firstElement) {
    childrenFromJSON(firstElement, nullptr);
}
void DesignTreeNodeImp::propertiesFromJSON(const cJSON* firstSection) {
    propertiesFromJSON(firstSection, nullptr);
}
void DesignTreeNodeImp::messagesFromJSON(const cJSON* firstElement) {
    messagesFromJSON(firstElement, nullptr);
}
void DesignTreeNodeImp::propertyFromJSON(const UTF8String& section, const cJSON* member) {
    propertyFromJSON(section, member, nullptr);
}
void DesignTreeNodeImp::arrayFromJSON(const UTF8String& id, const UTF8String& section,
                                      const cJSON* firstElement) {
    arrayFromJSON(id, section, firstElement, nullptr);
}

// Every reader function below takes the trail of the part it walks; with a null trail (no report asked
// for) it makes no link and records nothing, so the plain read does the same work as before.

void DesignTreeNodeImp::nodeFromJSON(const cJSON* firstMember, const ReadTrail* trail) {
    nodeFromJSON(firstMember, trail, nullptr);
}

void DesignTreeNodeImp::nodeFromJSON(const cJSON* firstMember, const ReadTrail* trail,
                                     ChildListReader* lists) {
    // Room for every property, child and message the members can make, so the lists grow once.
    std::size_t newProperties = 0;
    std::size_t newChildren = 0;
    std::size_t newMessages = 0;
    int childLists = 0, messageLists = 0; // members "children" and "messages", for their paths
    for (const cJSON* member = firstMember; member; member = member->next) {
        if (hasKey(member, keys::properties)) {
            for (const cJSON* section = member->child; section; section = section->next)
                for (const cJSON* item = section->child; item; item = item->next) ++newProperties;
        } else if (hasKey(member, keys::children)) {
            ++childLists;
            for (const cJSON* item = member->child; item; item = item->next) ++newChildren;
        } else if (hasKey(member, keys::messages)) {
            ++messageLists;
            for (const cJSON* item = member->child; item; item = item->next) ++newMessages;
        } else {
            ++newProperties;
        }
    }
    reserve(newProperties, newChildren, newMessages);
    const ReadRecorder::OriginFrame outer =
        trail ? trail->recorder->beginNode() : ReadRecorder::OriginFrame{};
    int childList = 0, messageList = 0;
    for (const cJSON* member = firstMember; member; member = member->next) {
        if (!member->string) continue;
        const bool children = hasKey(member, keys::children);
        const bool messages = !children && hasKey(member, keys::messages);
        const bool properties = !children && !messages && hasKey(member, keys::properties);
        ReadTrail here{};
        if (trail) {
            here = trail->at(member);
            if (children || messages) {
                // Only structure has these keys: their occurrences are those of the lists.
                const int lists = children ? childLists : messageLists;
                const int list = ++(children ? childList : messageList);
                here.step = trail->recorder->stepBelow(
                    trail->step, member,
                    memberPart(member->string, std::strlen(member->string), lists > 1 ? list : 0));
                if (!isContainer(member))
                    trail->recorder->record(here, ReportReason::NotAContainer,
                                            "dropped: " + std::string(kindName(member)) +
                                                ", not an array: " + itemText(member));
            } else if (properties && kindOf(member) != cJSON_Object &&
                       (kindOf(member) != cJSON_Array || member->child)) {
                // An empty array holds nothing to lose.
                trail->recorder->record(here, ReportReason::NotAContainer,
                                        "dropped: " + std::string(kindName(member)) +
                                            ", not an object of sections: " + itemText(member));
            }
        }
        const ReadTrail* inside = trail ? &here : nullptr;
        if (children && lists)
            lists->childList(*this, member->child);
        else if (children)
            childrenFromJSON(member->child, inside);
        else if (messages)
            messagesFromJSON(member->child, inside);
        else if (properties)
            propertiesFromJSON(member->child, inside);
        else
            propertyFromJSON(internalSection(), member, inside);
    }
    if (trail) trail->recorder->endNode(outer);
}

namespace {

// The step of element `index` of the list `trail` is at: made from the list's step in an array; in an
// object, whose keys may repeat, from the map of places.
std::int32_t elementStep(const ReadTrail& trail, const cJSON* element, std::size_t index) {
    const bool array = kindOf(trail.item) == cJSON_Array;
    return trail.recorder->stepBelow(array ? trail.step : unknownStep, element,
                                     array ? elementPart(index) : std::string());
}

// Whether a "properties" member stores into the property "guid": a member of that key in any section whose
// value makes a string property finds it by the find-or-create rule.
bool storesIntoGuid(const cJSON* properties) {
    for (const cJSON* section = properties->child; section; section = section->next)
        for (const cJSON* member = section->child; member; member = member->next)
            if (hasKey(member, keys::guid) && storedKind(member) == Property::String) return true;
    return false;
}

// The GUID a new child can be made with at once: its element's first "guid" member, when that is a string
// and no member before it stores into the "guid" property. Applying the members in order to a fresh GUID
// then gives the same values; otherwise the child starts with a fresh one like any node made by calls.
const char* ownGuid(const cJSON* element) {
    for (const cJSON* member = element->child; member; member = member->next) {
        if (hasKey(member, keys::guid)) return stringOf(member);
        if (hasKey(member, keys::properties) && storesIntoGuid(member)) return nullptr;
    }
    return nullptr;
}

// The kind of child an element of "children" makes, by its first "type" and "role" members.
int childKindOf(const cJSON* element) {
    const char* type = stringOf(firstMember(element, keys::type));
    const char* role = keys::typeTakesRole(type) ? stringOf(firstMember(element, keys::role)) : nullptr;
    return childKindOfWords(type, role);
}

} // namespace

DesignTreeNode* DesignTreeNodeImp::childFromJSON(const cJSON* element) {
    const int kind = childKindOf(element);
    if (kind == noNodeKind) return nullptr;
    const char* nameText = stringOf(firstMember(element, keys::name));
    const UTF8String name(nameText ? nameText : "");
    // A node that names its GUID gets it at once: the "guid" member then finds it already stored, and no
    // GUID is made only to be replaced.
    const char* guidText = ownGuid(element);
    const UTF8String guid(guidText ? guidText : "");
    return createChild(static_cast<Type>(kind), name, guidText ? &guid : nullptr);
}

void DesignTreeNodeImp::childrenFromJSON(const cJSON* firstElement, const ReadTrail* trail) {
    childrenFromJSON(firstElement, nullptr, trail);
}

void DesignTreeNodeImp::childrenFromJSON(const cJSON* firstElement, const cJSON* stop,
                                         const ReadTrail* trail) {
    std::size_t index = 0;
    for (const cJSON* element = firstElement; element != stop; element = element->next, ++index) {
        prefetchItems(element);
        DesignTreeNode* child = childFromJSON(element);
        // An element of no usable kind is skipped with everything inside it.
        if (!child) {
            if (!trail) continue;
            ReadTrail here = trail->at(element);
            if (trail->recorder->keeping()) here.step = elementStep(*trail, element, index);
            trail->recorder->record(here, ReportReason::UnknownNodeKind,
                                    "dropped: " + whyNoNode(element) + ": " + itemText(element));
            continue;
        }
        ReadTrail here{};
        if (trail) {
            here = {trail->recorder, element, child, elementStep(*trail, element, index)};
            trail->recorder->placeNode(child, element, here.step);
        }
        of(child)->nodeFromJSON(element->child, trail ? &here : nullptr);
    }
}

void DesignTreeNodeImp::propertiesFromJSON(const cJSON* firstSection, const ReadTrail* trail) {
    for (const cJSON* section = firstSection; section; section = section->next) {
        if (!section->string) continue;
        const UTF8String name(section->string);
        ReadTrail here{};
        if (trail) {
            here = trail->at(section);
            if (kindOf(section) != cJSON_Object && (kindOf(section) != cJSON_Array || section->child))
                trail->recorder->record(here, ReportReason::NotAContainer,
                                        "dropped: " + std::string(kindName(section)) +
                                            ", not a section object: " + itemText(section));
        }
        for (const cJSON* member = section->child; member; member = member->next) {
            if (!member->string) continue;
            ReadTrail inside{};
            if (trail) inside = here.at(member);
            propertyFromJSON(name, member, trail ? &inside : nullptr);
        }
    }
}

namespace {

// What the reader takes of a message element: its first "type", "code" and "message" members, found in
// one pass, and the parts of the message it uses. `why` is null for a usable message.
struct MessageParts {
    const cJSON* type = nullptr;
    const cJSON* code = nullptr;
    const cJSON* message = nullptr;
    const char* why = nullptr;
    const char* text = nullptr;
    const char* argument1 = "";
    const char* argument2 = "";
    std::size_t used = 0; // elements of an array "message" that are read
};

MessageParts messageParts(const cJSON* element) {
    MessageParts parts;
    if (kindOf(element) != cJSON_Object) {
        parts.why = "not a message object";
        return parts;
    }
    for (const cJSON* member = element->child; member; member = member->next) {
        if (!parts.type && hasKey(member, keys::messageType)) parts.type = member;
        if (!parts.code && hasKey(member, keys::messageCode)) parts.code = member;
        if (!parts.message && hasKey(member, keys::messageText)) parts.message = member;
    }
    const cJSON* message = parts.message;
    if (!stringOf(parts.type)) {
        parts.why = "no string \"type\"";
    } else if (!stringOf(parts.code)) {
        parts.why = "no string \"code\"";
    } else if (!message) {
        parts.why = "no \"message\"";
    } else if ((parts.text = stringOf(message))) {
        parts.used = 0;
    } else if (kindOf(message) != cJSON_Array || !stringOf(message->child)) {
        parts.why = "its \"message\" is not a string or an array led by one";
    } else {
        parts.text = stringOf(message->child);
        parts.used = 1;
        if (const cJSON* second = message->child->next) {
            parts.argument1 = stringOf(second);
            if (!parts.argument1) {
                parts.why = "the second part of its \"message\" is not a string";
            } else {
                parts.used = 2;
                if (const char* third = stringOf(second->next)) {
                    parts.argument2 = third;
                    parts.used = 3;
                }
            }
        }
    }
    return parts;
}

// A word that is none of the types' reads as Info.
DesignTreeNode::MessageType messageKind(const char* word) {
    const int type = keys::messageTypeOfWord(word);
    return type == keys::noWords ? DesignTreeNode::Info : static_cast<DesignTreeNode::MessageType>(type);
}

// The parts of a usable message that the reader does not take as they are.
void recordMessageParts(const ReadTrail& here, const MessageParts& parts) {
    ReadRecorder& recorder = *here.recorder;
    for (const cJSON* member = here.item->child; member; member = member->next) {
        const ReadTrail part = here.at(member);
        if (member == parts.type) {
            const char* word = stringOf(member);
            if (keys::messageTypeOfWord(word) == keys::noWords)
                recorder.record(part, ReportReason::MessageTypeChanged,
                                "changed: was " + itemText(member) + ", now \"" +
                                    keys::messageTypeWords[DesignTreeNode::Info] + "\"");
        } else if (member == parts.message) {
            std::size_t index = 0;
            for (const cJSON* e = member->child; kindOf(member) == cJSON_Array && e; e = e->next, ++index)
                if (index >= parts.used)
                    recorder.record(part.at(e), ReportReason::MessagePartIgnored,
                                    "dropped: not read by the library: " + itemText(e));
        } else if (member != parts.code) {
            recorder.record(part, ReportReason::MessagePartIgnored,
                            "dropped: not read by the library: " + itemText(member));
        }
    }
}

} // namespace

void DesignTreeNodeImp::messagesFromJSON(const cJSON* firstElement, const ReadTrail* trail) {
    std::size_t index = 0;
    for (const cJSON* element = firstElement; element; element = element->next, ++index) {
        const MessageParts parts = messageParts(element);
        ReadTrail here{};
        if (trail) {
            // The walk knows the element's step: a finding about it needs no map of places.
            here = trail->at(element);
            if (!parts.why || trail->recorder->keeping()) here.step = elementStep(*trail, element, index);
            if (parts.why)
                trail->recorder->record(here, ReportReason::MessageSkipped,
                                        "dropped: " + std::string(parts.why) + ": " + itemText(element));
            else
                recordMessageParts(here, parts);
        }
        if (parts.why) continue;
        addMessage(messageKind(stringOf(parts.type)), parts.text, stringOf(parts.code), parts.argument1,
                   parts.argument2);
        if (trail) trail->recorder->placeMessage(trail->node, here.step);
    }
}

namespace {

// Whether a property of one value holds the value of a member of its kind: a single value, or an array's
// one element (an array item's own number, boolean and text are not its value).
bool holdsValue(const Property& property, const cJSON* member) {
    if (kindOf(member) == cJSON_Array) {
        if (!member->child || member->child->next) return false;
        member = member->child;
    }
    const PropertyImpl& imp = *DesignTreeNodeImp::of(&property);
    switch (imp.type) {
    case Property::String:
        return static_cast<const StringPropertyImpl&>(imp)[0] == stringOf(member);
    case Property::Number: {
        const double a = static_cast<const NumberPropertyImpl&>(imp)[0], b = member->valuedouble;
        return std::memcmp(&a, &b, sizeof a) == 0;
    }
    case Property::Boolean:
        return static_cast<const BooleanPropertyImpl&>(imp)[0] == (kindOf(member) == cJSON_True);
    default:
        return true;
    }
}

// Before a member is stored: what the find-or-create rule will do with it, against the property an
// earlier member or the constructor made. True when the member sets the value that property holds already,
// in its section: the earlier members lose their value only when a later one changes it.
bool recordMerge(const ReadTrail& trail, const Property* existing, const UTF8String& section,
                 const cJSON* member) {
    const int kind = storedKind(member);
    if (!existing || kind == noPropertyKind || existing->getType() != kind) return false; // a new property
    const PropertyImpl& found = *DesignTreeNodeImp::of(existing);
    const bool single = kindOf(member) != cJSON_Array;
    const bool replaces = single && (kind == Property::Null || existing->size() == 1);
    ReadRecorder& recorder = *trail.recorder;
    const bool known = recorder.hasOrigin(existing);
    // The earlier members' value is gone: those findings belong to the earlier members. A null replaces
    // nothing, and neither does an equal value.
    const bool same = replaces && (kind == Property::Null || holdsValue(*existing, member));
    if (replaces && !same && known) {
        for (const cJSON* earlier : recorder.originsOf(existing)) {
            recorder.replaced.push_back({recorder.findingsSoFar(), existing, earlier});
            recorder.record(earlier, trail.node, ReportReason::ValueReplaced,
                            "changed: was " + valueText(*existing) + ", now " + itemText(member));
        }
    }
    // An empty array appended to a property without values, in its section, joins it: nothing changes.
    if (!single && !member->child && existing->size() == 0 && found.section == section) return known;
    if (!replaces || found.section != section) {
        // The text names the members by their paths, which a report that keeps no more findings skips.
        if (!recorder.keeping()) {
            recorder.record(trail, ReportReason::ValuesMerged, std::string());
            return false;
        }
        // Every member whose value the property holds: "a", "a and b", "a, b and c".
        std::string into = known ? std::string() : "the \"" + std::string(found.id.value()) + "\" attribute";
        const std::vector<const cJSON*> earlierMembers =
            known ? recorder.originsOf(existing) : std::vector<const cJSON*>();
        if (known)
            for (std::size_t i = 0, n = earlierMembers.size(); i < n; ++i)
                into += (i == 0 ? "" : i + 1 == n ? " and " : ", ") + recorder.path(earlierMembers[i]);
        recorder.record(trail, ReportReason::ValuesMerged,
                        std::string("changed: ") + (replaces ? "stored as the value of " : "appended to ") +
                            into + " in the section " +
                            quotedText(found.section.value(), found.section.length()));
        return false;
    }
    return same && known;
}

} // namespace

void settleReplacedValues(ReadRecorder& recorder) {
    std::vector<std::size_t> settled;
    for (const ReadRecorder::Replaced& r : recorder.replaced)
        if (r.property->size() == 1 && holdsValue(*r.property, r.member)) settled.push_back(r.finding);
    recorder.withdraw(settled);
}

void DesignTreeNodeImp::propertyFromJSON(const UTF8String& section, const cJSON* member,
                                         const ReadTrail* trail) {
    const UTF8String id(member->string);
    bool joins = false;
    if (trail) {
        joins = recordMerge(*trail, propertyInSection(id, section), section, member);
        if (kindOf(member) == cJSON_Object)
            trail->recorder->record(*trail, ReportReason::ObjectValue,
                                    "dropped: an object value: " + itemText(member));
        if (kindOf(member) == cJSON_Number && !std::isfinite(member->valuedouble))
            trail->recorder->record(*trail, ReportReason::NotFinite,
                                    "changed: was " + numberText(member->valuedouble) + ", now null");
    }
    Property* stored = kindOf(member) == cJSON_Array ? arrayFromJSON(id, section, member->child, trail)
                                                     : storeFromJSON(id, member, section);
    if (!trail || !stored) return;
    trail->recorder->storedBy(stored, member, joins);
}

Property* DesignTreeNodeImp::storeFromJSON(const UTF8String& id, const cJSON* member,
                                           const UTF8String& section) {
    switch (storedKindOf(member, false)) {
    case Property::Boolean:
        return createBooleanProperty(id, kindOf(member) == cJSON_True, section);
    case Property::Null:
        return createNullProperty(id, section);
    case Property::Number:
        return createNumberProperty(id, member->valuedouble, section);
    case Property::String: {
        StringProperty* property = createStringPropertyArray(id, section);
        auto* imp = static_cast<StringPropertyImpl*>(of(property));
        const char* text = stringOf(member) ? member->valuestring : "";
        // The value the node's constructor stored from this element (its type, role, name or GUID) is
        // already there.
        if (imp->count != 1 || (*imp)[0] != text) imp->setValue(UTF8String(text));
        return property;
    }
    default:
        return nullptr; // objects (and anything else) are dropped with their content
    }
}

Property* DesignTreeNodeImp::arrayFromJSON(const UTF8String& id, const UTF8String& section,
                                           const cJSON* firstElement, const ReadTrail* trail) {
    // The first element alone decides the kind. Later elements of another kind keep their place with the
    // kind's neutral value: 0, false or the empty text.
    const auto replaced = [trail](const cJSON* element, const char* now) {
        if (trail)
            trail->recorder->record(trail->at(element), ReportReason::ElementReplaced,
                                    "changed: was " + itemText(element) + ", now " + now);
    };
    switch (storedKindOf(firstElement, true)) {
    case Property::Boolean: {
        BooleanProperty* property = createBooleanPropertyArray(id, section);
        auto* imp = static_cast<BooleanPropertyImpl*>(of(property));
        for (const cJSON* e = firstElement; e; e = e->next) {
            if (kindOf(e) != cJSON_True && kindOf(e) != cJSON_False) replaced(e, "false");
            imp->addValue(kindOf(e) == cJSON_True);
        }
        return property;
    }
    case Property::Number: {
        NumberProperty* property = createNumberPropertyArray(id, section);
        auto* imp = static_cast<NumberPropertyImpl*>(of(property));
        for (const cJSON* e = firstElement; e; e = e->next) {
            if (kindOf(e) != cJSON_Number) replaced(e, "0");
            if (trail && kindOf(e) == cJSON_Number && !std::isfinite(e->valuedouble))
                trail->recorder->record(trail->at(e), ReportReason::NotFinite,
                                        "changed: was " + numberText(e->valuedouble) + ", now null");
            imp->addValue(kindOf(e) == cJSON_Number ? e->valuedouble : 0.0);
        }
        return property;
    }
    case Property::String: {
        StringProperty* property = createStringPropertyArray(id, section);
        auto* imp = static_cast<StringPropertyImpl*>(of(property));
        for (const cJSON* e = firstElement; e; e = e->next) {
            const char* text = stringOf(e);
            if (!text) replaced(e, "\"\"");
            imp->addValue(UTF8String(text ? text : ""));
        }
        return property;
    }
    default:
        // Led by null, an array or an object: nothing is stored.
        if (trail)
            trail->recorder->record(*trail, ReportReason::UnusableArray,
                                    "dropped: an array led by " + std::string(kindName(firstElement)) + ": " +
                                        itemText(trail->item));
        return nullptr;
    }
}

} // namespace veltrane::tessary::tavrel
