// SPDX-License-Identifier: MIT
#include "document/WriteCheck.h"

#include "document/DocumentReportImp.h"
#include "document/DocumentText.h"
#include "document/TavrelImp.h"
#include "document/WrittenShape.h"
#include "platform/UTF8Sequence.h"
#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace veltrane::tessary::tavrel {

namespace {

using Type = DesignTreeNode::DesignTreeNodeType;

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUTF8(const char* text, std::size_t length) {
    // Walks the text one sequence at a time, so that a character cut off at the end fails like a
    // malformed one; an empty text is valid.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    char32_t point;
    for (std::size_t i = 0; i < length;) {
        const std::size_t size = core::string::utf8Sequence(bytes + i, length - i, point);
        // Size zero means that no valid sequence starts at i. It has to end the loop here, since
        // adding zero to i would repeat the same position forever.
        if (size == 0) return false;
        i += size;
    }
    return true;
}

// A kind as a finding names it: its type word, after its role word in capitals for a kind that takes one
// ("2D geometry").
std::string kindWord(int kind) {
    const keys::KindWords* words = keys::wordsOfKind(kind);
    if (!words) return "?";
    if (!words->role) return words->type;
    std::string name(words->role);
    for (char& c : name)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A'); // ASCII, whatever the locale
    return name + " " + words->type;
}

// A key as cJSON writes it: up to the first zero byte.
std::string_view keyOf(const UTF8String& id) { return std::string_view(id.value()); }

struct ViewHash {
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
};
// How often a key occurs among an object's members, and how many of those came so far.
struct KeyCount {
    int total = 0;
    int seen = 0;
};
using KeyCounts = std::unordered_map<std::string_view, KeyCount, ViewHash>;

// A part of a finding's path, made a step of the report only when a finding needs it.
class Place {
public:
    Place(DocumentReportImp& report, std::int32_t parent, std::string part)
        : report(&report), parent(parent), part(std::move(part)) {}
    Place(DocumentReportImp& report, std::int32_t made) : report(&report), parent(topStep), made(made) {}

    // The first call moves the part into the report and keeps the number it gets; later calls
    // return that number and must not use the emptied part again.
    std::int32_t step() {
        if (made == unmade) made = report->step(parent, std::move(part));
        return made;
    }
    // Deriving a place makes this place's own step at once, because the new one needs it as
    // parent; the new one's step stays unmade until asked for. Occurrence 0 stands for a key that
    // needs no number.
    Place member(const char* key, int occurrence = 0) {
        return Place(*report, step(), memberPart(key, std::strlen(key), occurrence));
    }
    Place element(std::size_t index) { return Place(*report, step(), elementPart(index)); }

private:
    static constexpr std::int32_t unmade = unknownStep;
    DocumentReportImp* report;
    std::int32_t parent;
    std::string part;
    std::int32_t made = unmade;
};

// A property as the reader will see it: its identifier and the kind it reads back as.
struct ReadBack {
    int kind;
    std::int32_t step; // of the written member; unknownStep for one the node's constructor makes
    bool claimed;      // a written member has gone into it
};

class Checker {
public:
    explicit Checker(DocumentReportImp& into) : report(into) {}

    struct Pending {
        const DesignTreeNodeImp* node;
        const DesignTreeNode* handle;
        std::int32_t step;
        bool quiet; // in a subtree readers skip: only the nodes' paths are placed
    };
    std::vector<Pending> pending;

    void node(const Pending& at, bool root) {
        const DesignTreeNodeImp& node = *at.node;
        current = at.handle;
        report.placeNode(at.handle, at.step);
        // The members in writing order; the keys of the node object counted, to number repeated ones.
        std::vector<WrittenMember> members;
        members.reserve(node.properties.size() + node.messages.size() + 3);
        KeyCounts counts;
        counts.reserve(node.properties.size() + 3);
        forEachWrittenMember(node, [&](const WrittenMember& member) {
            members.push_back(member);
            if (inObject(member)) ++counts[member.key].total;
        });
        Place self(report, at.step);
        const auto memberAt = [&](std::string_view name) {
            KeyCount& count = counts[name];
            const int occurrence = ++count.seen;
            return Place(report, self.step(),
                         memberPart(name.data(), name.size(), count.total > 1 ? occurrence : 0));
        };

        // A subtree readers skip has one finding, at its top; its nodes still have their paths.
        const bool quiet = at.quiet || (!root && !readsAsItself(node, at.step));
        if (quiet) {
            for (const WrittenMember& member : members) {
                if (!inObject(member) || member.key != std::string_view(keys::children)) continue;
                Place here = memberAt(member.key);
                if (member.kind == WrittenMember::Children) placeChildren(node, here.step(), true);
            }
            return;
        }

        std::vector<ReadBack> read;
        std::unordered_map<std::string_view, std::size_t, ViewHash> firstRead;
        firstRead.reserve(node.properties.size() + constructed(node.type, root).properties.size());
        for (const Property* made : constructed(node.type, root).properties) {
            firstRead.emplace(keyOf(DesignTreeNodeImp::of(made)->id), read.size());
            read.push_back({made->getType(), unmade, false});
        }
        std::unique_ptr<Place> list, sectionPlace; // "messages" or "properties", and the section
        // A reader finds or creates each key within its own section.
        std::unordered_map<std::string_view, std::size_t, ViewHash> firstInSection;
        KeyCounts inSection;
        for (std::size_t m = 0; m < members.size(); ++m) {
            const WrittenMember& member = members[m];
            switch (member.kind) {
            case WrittenMember::Attribute: {
                const PropertyImpl& imp = *member.property;
                Place here = memberAt(member.key);
                if (imp.id == keys::children || imp.id == keys::properties || imp.id == keys::messages)
                    add(here, ReportReason::ReservedIdentifier,
                        "changed: an attribute named " + quotedText(imp.id.value(), imp.id.length()) +
                            " is read back as the node's own " + imp.id.value() + ", not as an attribute");
                else
                    checkProperty(member, here, read, firstRead);
                break;
            }
            case WrittenMember::Messages:
            case WrittenMember::Properties:
                list = std::make_unique<Place>(memberAt(member.key));
                break;
            case WrittenMember::Message:
            case WrittenMember::UnwrittenMessage:
                checkMessage(member, *list);
                break;
            case WrittenMember::Section: {
                sectionPlace = std::make_unique<Place>(report, list->step(),
                                                       memberPart(member.key, std::strlen(member.key), 0));
                checkText(*member.section, *sectionPlace, "section name");
                firstInSection.clear();
                inSection.clear();
                for (std::size_t k = m + 1;
                     k < members.size() && members[k].kind == WrittenMember::SectionProperty; ++k)
                    ++inSection[members[k].key].total;
                break;
            }
            case WrittenMember::SectionProperty: {
                const std::string_view name = member.key;
                KeyCount& count = inSection[name];
                const int occurrence = ++count.seen;
                Place here(report, sectionPlace->step(),
                           memberPart(name.data(), name.size(), count.total > 1 ? occurrence : 0));
                checkProperty(member, here, read, firstInSection);
                break;
            }
            case WrittenMember::Children:
                placeChildren(node, memberAt(member.key).step(), false);
                break;
            }
        }
    }

    // On the stack in reverse, so that they come off in document order.
    void placeChildren(const DesignTreeNodeImp& node, std::int32_t base, bool quiet) {
        // The index is tested and then lowered, so the unsigned counter ends after 0 without
        // wrapping, and a node without children queues nothing.
        for (std::size_t i = node.children.size(); i-- > 0;) {
            const DesignTreeNode* child = node.children[i];
            pending.push_back(
                {DesignTreeNodeImp::of(child), child, report.step(base, elementPart(i)), quiet});
        }
    }

private:
    static constexpr std::int32_t unmade = unknownStep;

    static std::string_view key(const Property& property) {
        return keyOf(DesignTreeNodeImp::of(&property)->id);
    }

    // A node as the reader's create function makes it, before the members are applied: made once per kind
    // by the constructors themselves, so that their attributes are not listed twice.
    const DesignTreeNodeImp& constructed(Type type, bool root) {
        // This document is never opened, so its state stays Closed and destroying it writes no
        // file. It serves as the root's model and as the parent of the other probe nodes.
        if (!probe) probe = std::make_unique<TavrelImp>(UTF8String(), UTF8String(), UTF8String(), false);
        if (root) return *probe;
        const DesignTreeNodeImp*& made = probes[type];
        // Only the properties of a probe node are looked at, so one node per type can serve every
        // node of that type in the tree.
        if (!made) {
            const UTF8String guid("g");
            made = DesignTreeNodeImp::of(probe->createChild(type, UTF8String(), &guid));
        }
        return *made;
    }

    void add(Place& at, ReportReason reason, const std::string& text) {
        if (!report.keeps()) return report.leaveOut();
        report.add(at.step(), reason, text, current);
    }

    // What a reader makes of the written node's first "type" and "role" members: the writer's own answer.
    bool readsAsItself(const DesignTreeNodeImp& node, std::int32_t step) {
        const int made = writtenKind(node);
        if (made == node.type) return true;
        Place here(report, step);
        if (made == noNodeKind)
            add(here, ReportReason::SkippedByReaders,
                std::string("dropped: its \"type\" or \"role\" was changed, so readers skip this ") +
                    kindWord(node.type) + " with its subtree");
        else
            add(here, ReportReason::SkippedByReaders,
                std::string("changed: its \"type\" or \"role\" was changed, so this ") + kindWord(node.type) +
                    " reads back as a " + kindWord(made));
        return false;
    }

    // The members of the node's object itself.
    static bool inObject(const WrittenMember& member) {
        return member.kind == WrittenMember::Attribute || member.kind == WrittenMember::Messages ||
               member.kind == WrittenMember::Properties || member.kind == WrittenMember::Children;
    }

    void checkProperty(const WrittenMember& member, Place& path, std::vector<ReadBack>& read,
                       std::unordered_map<std::string_view, std::size_t, ViewHash>& firstRead) {
        const PropertyImpl& imp = *member.property;
        checkText(imp.id, path, "identifier");
        const bool array = member.isArray();
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(imp.size()); ++i) {
            if (imp.type == Property::Number) {
                const double value = static_cast<const NumberPropertyImpl&>(imp)[i];
                if (!std::isfinite(value)) {
                    Place at = array ? path.element(i) : path;
                    add(at, ReportReason::NotFinite,
                        "changed: was " + numberText(value) + ", now null" +
                            (array && i == 0 ? ": an array led by null stores nothing"
                             : array         ? ": read back as 0"
                                             : ""));
                }
            } else if (imp.type == Property::String) {
                const UTF8String& value = static_cast<const StringPropertyImpl&>(imp)[i];
                if (!writtenWhole(value)) {
                    Place at = array ? path.element(i) : path;
                    checkText(value, at, "value");
                }
            }
        }
        int kind = imp.type;
        // [] reads back as a string property.
        if (array && imp.size() == 0 && imp.type != Property::String) {
            kind = Property::String;
            add(path, ReportReason::EmptyArrayKind,
                std::string("changed: a ") + (imp.type == Property::Number ? "number" : "boolean") +
                    " property without values is written as [], which reads back as a string property");
        }
        // The reader's lookup takes the first property with the identifier in the section, of any kind:
        // another kind makes a new property, the same kind takes this one's values.
        const auto first = firstRead.find(keyOf(imp.id));
        if (first == firstRead.end() || read[first->second].kind != kind) {
            if (first == firstRead.end()) firstRead.emplace(keyOf(imp.id), read.size());
            read.push_back({kind, path.step(), true});
            return;
        }
        ReadBack& earlier = read[first->second];
        if (!earlier.claimed && imp.section == DesignTreeNodeImp::internalSection()) {
            earlier.claimed = true; // the constructor's own attribute, set again
            earlier.step = path.step();
            // Only a single value replaces the one the new node has; an array is appended to it.
            if (array)
                add(path, ReportReason::SameIdentifier,
                    "changed: written as an array, which reads back after the value a new node already has "
                    "for this attribute");
            return;
        }
        add(path, ReportReason::SameIdentifier,
            "changed: reads back into " +
                (earlier.step == unmade ? "the \"" + std::string(imp.id.value()) + "\" attribute"
                                        : report.path(earlier.step)) +
                ", an earlier property with this identifier");
    }

    void checkMessage(const WrittenMember& member, Place& base) {
        const DesignTreeMessage& message = *member.message;
        Place at = base.element(member.element);
        if (member.kind == WrittenMember::UnwrittenMessage) {
            report.placeMessage(current, unknownStep);
            add(at, ReportReason::MessageNotWritten,
                "dropped: message " + std::to_string(member.index) + " has the type " +
                    std::to_string(static_cast<long>(message.type)) +
                    ", not Info, Warning or Error, and is not written");
            return;
        }
        report.placeMessage(current, at.step());
        if (writtenWhole(message.code) && writtenWhole(message.text) && writtenWhole(message.argument1) &&
            writtenWhole(message.argument2))
            return;
        static const char* const what[] = {"type", "code", "text", "argument"};
        std::unique_ptr<Place> text; // the member that holds an array
        forEachMessagePart(message, member.word, [&](const MessagePart& part) {
            if (!part.text) return;
            if (part.element < 0) {
                Place here = at.member(part.key);
                return checkText(*part.text, here, what[part.role]);
            }
            if (part.element == 0) text = std::make_unique<Place>(at.member(part.key));
            Place here = text->element(static_cast<std::size_t>(part.element));
            checkText(*part.text, here, what[part.role]);
        });
    }

    // Texts of plain ASCII without zero bytes, the common case, need no closer look.
    static bool writtenWhole(const UTF8String& value) {
        // False means only that a closer look is needed: valid non-ASCII text also fails here and
        // then passes checkText without a finding.
        const auto* bytes = reinterpret_cast<const unsigned char*>(value.value());
        for (std::size_t i = 0, n = value.length(); i < n; ++i)
            if (bytes[i] == 0 || bytes[i] >= 0x80) return false;
        return true;
    }

    void checkText(const UTF8String& value, Place& path, const char* what) {
        if (writtenWhole(value)) return;
        // The length up to the first zero byte is what gets written. For the three bytes a, zero,
        // b it is 1, so the value is reported as cut, and only the a is then checked as UTF-8. One
        // text can yield both findings.
        const std::size_t shown = std::strlen(value.value());
        if (shown != value.length())
            add(path, ReportReason::ZeroByte,
                std::string("changed: the ") + what + " holds a zero byte; only the " +
                    std::to_string(shown) + " bytes before it are written");
        if (!isValidUTF8(value.value(), shown))
            add(path, ReportReason::InvalidUTF8,
                std::string("changed: the ") + what +
                    " is not valid UTF-8; strict JSON parsers reject the whole document");
    }

    DocumentReportImp& report;
    const DesignTreeNode* current = nullptr;
    std::unique_ptr<TavrelImp> probe;
    // Indexed by node type and null until a node of that type is first checked. The nodes are
    // created through `probe`, which has to stay alive as long as they are used.
    const DesignTreeNodeImp* probes[7] = {};
};

} // namespace

void checkWrittenTree(const DesignTreeNodeImp& root, const DesignTreeNode* handle,
                      DocumentReportImp& report) {
    Checker checker(report);
    checker.node({&root, handle, topStep, false}, true);
    while (!checker.pending.empty()) {
        const Checker::Pending next = checker.pending.back();
        checker.pending.pop_back();
        checker.node(next, false);
    }
}

} // namespace veltrane::tessary::tavrel
