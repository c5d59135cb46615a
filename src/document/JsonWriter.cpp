// SPDX-License-Identifier: MIT
#include "document/DocumentReportImp.h"
#include "document/DocumentText.h"

#include "document/NumberText.h"
#include "document/WrittenShape.h"
#include "platform/NumericLocale.h"
#include "platform/WorkerThreads.h"
#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"
#include "tree/PropertyImpl.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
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
    return type >= 0 && type < keys::numberOfMessageTypes ? keys::messageTypeWords[type] : nullptr;
}

// By the written object's first "type" and "role" members, which are the node's first internal properties
// of those identifiers (an array or a number is no word).
int writtenKind(const DesignTreeNodeImp& node) {
    const char* type = nullptr;
    const char* role = nullptr;
    bool typeSeen = false, roleSeen = false;
    const auto word = [](const PropertyImpl& imp) -> const char* {
        if (imp.type != Property::String || imp.size() != 1) return nullptr;
        return static_cast<const StringPropertyImpl&>(imp)[0].value();
    };
    for (const Property* property : node.properties) {
        const PropertyImpl& imp = *DesignTreeNodeImp::of(property);
        if (imp.section != DesignTreeNodeImp::internalSection()) continue;
        if (!typeSeen && imp.id == keys::type) {
            typeSeen = true;
            type = word(imp);
        } else if (!roleSeen && imp.id == keys::role) {
            roleSeen = true;
            role = word(imp);
        }
        // The constructors put both first: the rest is looked at only when they were removed.
        if (typeSeen && (roleSeen || !keys::typeTakesRole(type))) break;
    }
    return childKindOfWords(type, role);
}

namespace {

// Whether the document of the tree reads back, computed from the tree by the writer's own rules before
// anything is built: its containers nest no deeper than cJSON reads (so the recursive writer never meets a
// deep tree, and no pass over the item tree is needed), and every node below the root is one a reader
// makes.
DocumentText::Refusal readBack(const DesignTreeNodeImp& root, const DesignTreeNodeImp*& dropped) {
    std::vector<std::pair<const DesignTreeNodeImp*, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        const auto [node, level] = pending.back();
        pending.pop_back();
        if (node != &root && writtenKind(*node) == noNodeKind) {
            dropped = node;
            return DocumentText::Refusal::DroppedNode;
        }
        for (const DesignTreeNode* child : node->children)
            pending.emplace_back(DesignTreeNodeImp::of(child), level + childObjectDepth);
        // Only a node near the limit needs a look at its properties and messages.
        if (level + deepestOwnMember > CJSON_NESTING_LIMIT &&
            level + deepestNesting(*node) > CJSON_NESTING_LIMIT)
            return DocumentText::Refusal::TooDeep;
    }
    return DocumentText::Refusal::None;
}

} // namespace

// An empty internal name is left out: resources and roots made from a text have none.
bool isLeftOut(const PropertyImpl& property) {
    return property.type == Property::String && property.size() == 1 && property.id == keys::name &&
           property.section == DesignTreeNodeImp::internalSection() &&
           static_cast<const StringPropertyImpl&>(property)[0].isEmpty();
}

namespace {

using Items = std::unique_ptr<cJSON, void (*)(cJSON*)>;

template <typename Kind, typename Element> cJSON* valuesOf(const Kind& kind, Element element) {
    if (!isWrittenAsArray(kind)) return made(element(kind[0]));
    Items array(made(cJSON_CreateArray()), cJSON_Delete);
    for (std::uint32_t i = 0; i < kind.count; ++i) addElement(array.get(), element(kind[i]));
    return array.release();
}

// A number property's values as one raw item, brackets and commas included: one item where an array
// would take one for each value and its own.
cJSON* numbersItem(const NumberPropertyImpl& numbers) {
    if (!isWrittenAsArray(numbers)) return made(createExactNumber(numbers[0]));
    // Room for each value's longest text and a comma, the brackets and the ending zero; on the stack for
    // the few values most arrays hold.
    constexpr std::size_t fewValues = 16;
    const std::size_t room = std::size_t(numbers.count) * numberTextSize + 3;
    char few[fewValues * numberTextSize + 3];
    std::string many(numbers.count > fewValues ? room : 0, '\0');
    char* list = numbers.count > fewValues ? &many[0] : few;
    std::size_t at = 0;
    list[at++] = '[';
    char text[numberTextSize];
    for (std::uint32_t i = 0; i < numbers.count; ++i) {
        if (i > 0) list[at++] = ',';
        const std::size_t length = writtenNumberText(numbers[i], text);
        std::memcpy(list + at, text, length);
        at += length;
    }
    list[at++] = ']';
    list[at] = '\0';
    return made(cJSON_CreateRaw(list));
}

} // namespace

// Every finite number reads back bit for bit; the caller holds the "C" numeric locale (DocumentText).
cJSON* writtenValue(const PropertyImpl& property) {
    switch (property.type) {
    case Property::Number:
        return numbersItem(static_cast<const NumberPropertyImpl&>(property));
    case Property::Boolean:
        return valuesOf(static_cast<const BooleanPropertyImpl&>(property), cJSON_CreateBool);
    case Property::String:
        if (isLeftOut(property)) return nullptr;
        return valuesOf(static_cast<const StringPropertyImpl&>(property),
                        [](const UTF8String& text) { return textItem(text.value()); });
    default:
        return made(cJSON_CreateNull());
    }
}

namespace {

void addProperty(cJSON* object, const PropertyImpl& property) {
    if (cJSON* value = writtenValue(property)) addMember(object, property.id.value(), value);
}

} // namespace

void NumberPropertyImpl::addToJSON(cJSON* object) const { addProperty(object, *this); }
void BooleanPropertyImpl::addToJSON(cJSON* object) const { addProperty(object, *this); }
void StringPropertyImpl::addToJSON(cJSON* object) const { addProperty(object, *this); }
void NullPropertyImpl::addToJSON(cJSON* object) const { addProperty(object, *this); }

cJSON* writtenMessage(const DesignTreeNodeImp& node, int index) {
    if (index < 0 || index >= node.numberOfMessages()) return nullptr;
    const DesignTreeMessage& message = node.messages[static_cast<std::size_t>(index)];
    const char* word = messageWord(message.type);
    if (!word) return nullptr; // a type outside the three is kept in memory but not written
    Items element(made(cJSON_CreateObject()), cJSON_Delete);
    cJSON* parts = nullptr;
    forEachMessagePart(message, word, [&element, &parts](const MessagePart& part) {
        // The array first: a text item made before it would be lost if the array could not be made.
        if (part.element == 0) parts = addArray(element.get(), part.key);
        cJSON* text = textItem(part.text ? part.text->value() : part.word);
        if (part.element < 0) return addMember(element.get(), part.key, text);
        addElement(parts, text);
    });
    return element.release();
}

namespace {

// Everything of a node's object but its children, in the written shape.
void ownMembersToJSON(const DesignTreeNodeImp& node, cJSON* object) {
    cJSON* container = nullptr; // "messages", "properties" and a section, each after the one before
    cJSON* properties = nullptr;
    forEachWrittenMember(node, [&](const WrittenMember& member) {
        switch (member.kind) {
        case WrittenMember::Attribute:
            return addProperty(object, *member.property);
        case WrittenMember::Messages:
            container = addArray(object, member.key);
            return;
        case WrittenMember::Message:
            return addElement(container, writtenMessage(node, static_cast<int>(member.index)));
        case WrittenMember::Properties:
            properties = cJSON_CreateObject();
            return addMember(object, member.key, properties);
        case WrittenMember::Section:
            container = cJSON_CreateObject();
            return addMember(properties, member.key, container);
        case WrittenMember::SectionProperty:
            return addProperty(container, *member.property);
        case WrittenMember::UnwrittenMessage:
        case WrittenMember::Children: // the writer's pieces (PieceWriter)
            return;
        }
    });
}

// About the bytes the node's own members print to; a text that needs many escapes prints to more.
std::size_t printedSize(const DesignTreeNodeImp& node) {
    std::size_t bytes = 16;
    for (const Property* property : node.properties) {
        const PropertyImpl& imp = *DesignTreeNodeImp::of(property);
        bytes += imp.id.length() + 6;
        switch (imp.type) {
        case Property::String: {
            const auto& strings = static_cast<const StringPropertyImpl&>(imp);
            for (std::uint32_t i = 0; i < strings.count; ++i) bytes += strings[i].length() + 3;
            break;
        }
        case Property::Number:
            bytes += 25 * static_cast<const NumberPropertyImpl&>(imp).count;
            break;
        case Property::Boolean:
            bytes += 6 * static_cast<const BooleanPropertyImpl&>(imp).count;
            break;
        default:
            bytes += 4;
        }
    }
    for (const DesignTreeMessage& message : node.messages)
        bytes += message.text.length() + message.code.length() + message.argument1.length() +
                 message.argument2.length() + 48;
    return bytes;
}

// The part of the document built so far that is still made of items: about the bytes they print to, and
// how many of those bytes are already text (raw items).
struct Built {
    std::size_t bytes = 0;
    std::size_t raw = 0;
    Built& operator+=(const Built& other) {
        bytes += other.bytes;
        raw += other.raw;
        return *this;
    }
};

// Prints an item tree into one buffer of about its final size (cJSON's growing buffer would otherwise
// hold the text twice over at its last doubling); null when cJSON runs out of memory.
char* printSized(const cJSON* item, const Built& built) {
    const std::size_t size = built.bytes + built.bytes / 32 + 64;
    // cJSON takes an int: a larger text starts from the largest it can and grows.
    const int prebuffer = size < static_cast<std::size_t>(INT_MAX) ? static_cast<int>(size) : INT_MAX;
    return cJSON_PrintBuffered(item, prebuffer, false);
}

// Where the work of a document is shared between threads: runs of children printed by a task each, and
// the nodes above them, whose objects the calling thread builds. A run's text goes into its parent's list
// as raw items, as a printed group's does, so the text is the same however the children are shared out.
struct WorkPlan {
    struct Part {
        std::size_t begin, end; // children [begin, end) of the node
        std::size_t task;       // the task printing them; `none` for one child built by the calling thread
    };
    struct Run {
        const DesignTreeNodeImp* node;
        std::size_t begin, end;
    };
    static constexpr std::size_t none = SIZE_MAX;

    std::unordered_map<const DesignTreeNodeImp*, std::vector<Part>> shared; // the nodes whose children are
    std::vector<Run> tasks;
};

// What a node adds to the work of its document, about: a pass that looks at no property.
std::size_t ownWeight(const DesignTreeNodeImp& node) {
    return 1 + node.properties.size() + 2 * node.messages.size();
}

// Shares the tree under `root` into runs of children of about a `threads` * 8th of its weight each, and of
// `smallest` at least, so that the threads finish close together however uneven the subtrees are; none
// for a tree of less than twice `smallest`.
WorkPlan planWork(const DesignTreeNodeImp& root, unsigned threads, std::size_t smallest) {
    // The nodes in preorder, each with the weight before it and the end of its subtree.
    struct Visit {
        const DesignTreeNodeImp* node;
        std::size_t before;
        std::size_t end;
    };
    std::vector<Visit> order;
    std::vector<std::pair<std::size_t, std::size_t>> open{{0, 0}}; // a visit and its next child
    std::size_t total = 0, deepest = 0;
    order.push_back({&root, 0, 0});
    total += ownWeight(root);
    while (!open.empty()) {
        auto& [at, next] = open.back();
        const DesignTreeNodeImp& node = *order[at].node;
        if (next == node.children.size()) {
            order[at].end = order.size();
            open.pop_back();
            continue;
        }
        const DesignTreeNodeImp& child = *DesignTreeNodeImp::of(node.children[next++]);
        deepest = std::max(deepest, open.size());
        open.emplace_back(order.size(), 0);
        order.push_back({&child, total, 0});
        total += ownWeight(child);
    }
    WorkPlan plan;
    // The check of what reads back runs beside the tasks: they must never meet a tree deeper than it lets
    // through.
    const std::size_t deepestNesting = childObjectDepth * deepest + 1 + deepestOwnMember;
    if (total < 2 * smallest || deepestNesting > CJSON_NESTING_LIMIT) return plan;
    const std::size_t target = std::max<std::size_t>(total / (8 * std::size_t(threads)), smallest);
    const auto weight = [&order, total](std::size_t at) {
        const std::size_t end = order[at].end;
        return (end < order.size() ? order[end].before : total) - order[at].before;
    };
    std::vector<std::size_t> split{0};
    while (!split.empty()) {
        const std::size_t at = split.back();
        split.pop_back();
        const DesignTreeNodeImp& node = *order[at].node;
        std::vector<WorkPlan::Part>& parts = plan.shared[&node];
        std::size_t child = at + 1, run = 0, runWeight = 0;
        const auto endRun = [&](std::size_t k) {
            if (run == k) return;
            parts.push_back({run, k, plan.tasks.size()});
            plan.tasks.push_back({&node, run, k});
            runWeight = 0;
        };
        for (std::size_t k = 0; k < node.children.size(); ++k, child = order[child].end) {
            const std::size_t w = weight(child);
            if (w > target) {
                endRun(k);
                parts.push_back({k, k + 1, WorkPlan::none});
                split.push_back(child);
                run = k + 1;
                continue;
            }
            if (runWeight + w > target) {
                endRun(k);
                run = k;
            }
            runWeight += w;
        }
        endRun(node.children.size());
    }
    return plan;
}

// Builds the item tree of a node's document, printing each group of children whose items would print
// to `pieceBytes` or more on its own and handing its text to the list as one raw item: no more than
// one group's items exist at a time on each level, and the text is made piece by piece, never twice
// over as items and text. A raw item holds the elements of its group with the commas between them, so
// the list prints to the same bytes as a list of the elements themselves.
class PieceWriter {
public:
    // With a plan, the children of its shared nodes are the tasks' `printed` lists, taken from there.
    explicit PieceWriter(std::size_t pieceBytes, const WorkPlan* plan = nullptr,
                         std::vector<Items>* printed = nullptr,
                         const std::vector<Built>* builtByTask = nullptr)
        : pieceBytes(pieceBytes), plan(plan), printed(printed), builtByTask(builtByTask) {}

    Built node(const DesignTreeNodeImp& node, cJSON* object) const {
        ownMembersToJSON(node, object);
        Built built{printedSize(node), 0};
        if (node.children.empty()) return built;
        if (plan) {
            const auto shared = plan->shared.find(&node);
            if (shared != plan->shared.end()) return built += sharedChildren(node, shared->second, object);
        }
        return built += children(node, object);
    }

    // Children [begin, end) of `node`, printed into `list` as raw items.
    Built printRun(const DesignTreeNodeImp& node, std::size_t begin, std::size_t end, cJSON* list) const {
        Items group(made(cJSON_CreateArray()), cJSON_Delete);
        Built pending, kept;
        for (std::size_t k = begin; k < end; ++k) {
            cJSON* element = cJSON_CreateObject();
            addElement(group.get(), element);
            pending += this->node(*DesignTreeNodeImp::of(node.children[k]), element);
            if (pending.bytes < pieceBytes && k + 1 < end) continue;
            kept += printGroup(std::move(group), pending, list);
            group = Items(made(cJSON_CreateArray()), cJSON_Delete);
            pending = Built();
        }
        return kept;
    }

private:
    Built children(const DesignTreeNodeImp& node, cJSON* object) const {
        Items group(made(cJSON_CreateArray()), cJSON_Delete);
        cJSON* list = nullptr; // attached once a group was printed
        Built pending, kept;
        for (const DesignTreeNode* child : node.children) {
            cJSON* element = cJSON_CreateObject();
            addElement(group.get(), element);
            pending += this->node(*DesignTreeNodeImp::of(child), element);
            if (pending.bytes < pieceBytes) continue;
            if (!list) list = addArray(object, keys::children);
            kept += printGroup(std::move(group), pending, list);
            group = Items(made(cJSON_CreateArray()), cJSON_Delete);
            pending = Built();
        }
        if (!list) {
            // Small enough to stay items: the node's parent groups them with its other children.
            addMember(object, keys::children, group.release());
            return pending;
        }
        if (pending.bytes > 0) kept += printGroup(std::move(group), pending, list);
        return kept;
    }

    // The tasks' texts in order, and the children between them as items of their own.
    Built sharedChildren(const DesignTreeNodeImp& node, const std::vector<WorkPlan::Part>& parts,
                         cJSON* object) const {
        cJSON* list = addArray(object, keys::children);
        Built kept;
        for (const WorkPlan::Part& part : parts) {
            if (part.task == WorkPlan::none) {
                cJSON* element = cJSON_CreateObject();
                addElement(list, element);
                kept += this->node(*DesignTreeNodeImp::of(node.children[part.begin]), element);
                continue;
            }
            cJSON* texts = (*printed)[part.task].get();
            while (cJSON* text = texts->child) addElement(list, cJSON_DetachItemViaPointer(texts, text));
            kept += (*builtByTask)[part.task];
        }
        return kept;
    }

    // Appends the elements of `group` to `list` as one raw item of their text.
    static Built printGroup(Items group, const Built& built, cJSON* list) {
        char* printed = printSized(group.get(), built);
        if (!printed) throw std::bad_alloc();
        std::unique_ptr<char, void (*)(void*)> text(printed, cJSON_free);
        group.reset(); // its items go before the copy below is made
        // "[a,b]" without its brackets.
        const std::size_t length = std::strlen(printed);
        printed[length - 1] = '\0';
        addElement(list, cJSON_CreateRaw(printed + 1));
        return Built{length - 2, length - 2};
    }

    std::size_t pieceBytes;
    const WorkPlan* plan;
    std::vector<Items>* printed;
    const std::vector<Built>* builtByTask;
};

} // namespace

void DesignTreeNodeImp::nodeToJSON(cJSON* object) const { PieceWriter(SIZE_MAX).node(*this, object); }

DocumentText::DocumentText(const DesignTreeNodeImp& root, std::size_t pieceBytes, unsigned threads,
                           std::size_t smallestShare) {
    const WorkPlan plan = threads > 1 ? planWork(root, threads, smallestShare) : WorkPlan();
    // What would not read back is not written: cJSON would refuse to parse it, or readers drop a node.
    const auto readsBack = [this, &root] {
        refused = readBack(root, dropped);
        return refused == Refusal::None;
    };
    std::vector<Items> runs;
    std::vector<Built> builtByRun(plan.tasks.size());
    runs.reserve(plan.tasks.size());
    for (std::size_t i = 0; i < plan.tasks.size(); ++i)
        runs.emplace_back(made(cJSON_CreateArray()), cJSON_Delete);
    if (plan.tasks.empty()) {
        if (!readsBack()) return;
    } else {
        // The tree does not change meanwhile: each task reads its own subtrees and fills its own list. The
        // check runs beside them (the plan takes no tree too deep for the writer); a tree it refuses
        // is not written, whatever the tasks met.
        const auto task = [&](std::size_t i) {
            NumericLocaleScope numbersWithPoint; // each thread's own
            const WorkPlan::Run& run = plan.tasks[i];
            builtByRun[i] = PieceWriter(pieceBytes).printRun(*run.node, run.begin, run.end, runs[i].get());
        };
        if (!runTasks(plan.tasks.size(), threads, task, readsBack)) return;
    }
    std::unique_ptr<cJSON, void (*)(cJSON*)> object(made(cJSON_CreateObject()), cJSON_Delete);
    {
        // Building checks number texts too, so the locale covers it as well as the print.
        NumericLocaleScope numbersWithPoint;
        const WorkPlan* shared = plan.tasks.empty() ? nullptr : &plan;
        const Built built = PieceWriter(pieceBytes, shared, &runs, &builtByRun).node(root, object.get());
        printed = printSized(object.get(), built);
    }
    if (!printed) throw std::bad_alloc();
}

DocumentText::~DocumentText() { cJSON_free(printed); }

std::string DocumentText::droppedNodePath(const DesignTreeNodeImp& root) const {
    // Found again from the root, once: the check above keeps no paths for the trees that pass.
    struct Step {
        const DesignTreeNodeImp* node;
        std::size_t next; // the child to visit next
    };
    std::vector<Step> path{{&root, 0}};
    while (!path.empty() && path.back().node != dropped) {
        Step& top = path.back();
        if (top.next == top.node->children.size()) {
            path.pop_back();
            continue;
        }
        path.push_back({DesignTreeNodeImp::of(top.node->children[top.next++]), 0});
    }
    std::string text;
    for (std::size_t i = 1; i < path.size(); ++i)
        text = memberPath(text, keys::children, std::strlen(keys::children), 0) +
               elementPart(path[i - 1].next - 1);
    return text;
}

} // namespace veltrane::tessary::tavrel
