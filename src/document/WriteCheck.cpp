// SPDX-License-Identifier: MIT
#include "document/WriteCheck.h"

#include "document/DocumentReportImp.h"
#include "platform/UTF8Sequence.h"
#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace veltrane::tessary::tavrel {

namespace {

using Type = DesignTreeNode::DesignTreeNodeType;

// A comparator of this file's own, so that the map's code stays private to the library (an instantiation
// on standard types alone would be exported).
struct KeyOrder {
    bool operator()(const std::string& a, const std::string& b) const { return a < b; }
};
using KeyCounts = std::map<std::string, int, KeyOrder>;

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUTF8(const char* text, std::size_t length) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    char32_t point;
    for (std::size_t i = 0; i < length;) {
        const std::size_t size = core::string::utf8Sequence(bytes + i, length - i, point);
        if (size == 0) return false;
        i += size;
    }
    return true;
}

const char* kindWord(Type type) {
    switch (type) {
    case DesignTreeNode::Design:
        return "design";
    case DesignTreeNode::Folder:
        return "folder";
    case DesignTreeNode::Resource:
        return "resource";
    case DesignTreeNode::Geometry2d:
        return "2D geometry";
    case DesignTreeNode::Geometry3d:
        return "3D geometry";
    case DesignTreeNode::View2d:
        return "2D view";
    case DesignTreeNode::View3d:
        return "3D view";
    }
    return "?";
}

bool isWrittenMessageType(DesignTreeNode::MessageType type) {
    return type == DesignTreeNode::Info || type == DesignTreeNode::Warning || type == DesignTreeNode::Error;
}

// A property as the reader will see it: its identifier and the kind it reads back as.
struct ReadBack {
    UTF8String id;
    int kind;
    std::string path; // of the written member; empty for one the node's constructor makes
    bool claimed;     // a written member has gone into it
};

class Checker {
public:
    explicit Checker(DocumentReportImp& into) : report(into) {}

    void node(const DesignTreeNodeImp& node, const std::string& path, bool root) {
        // The keys of the node object in writing order, to number repeated ones.
        std::vector<const Property*> internal;
        std::vector<const UTF8String*> sections;
        for (int i = 0; const Property* property = node.getProperty(i); ++i) {
            const PropertyImpl& imp = *DesignTreeNodeImp::of(property);
            if (imp.section == DesignTreeNodeImp::internalSection()) {
                if (!leftOut(imp)) internal.push_back(property);
                continue;
            }
            bool known = false;
            for (const UTF8String* seen : sections) known = known || *seen == imp.section;
            if (!known) sections.push_back(&imp.section);
        }
        KeyCounts totals;
        for (const Property* property : internal) ++totals[key(*property)];
        const bool hasMessages = node.numberOfMessages() > 0;
        const bool hasChildren = node.getChild(0) != nullptr;
        if (hasMessages) ++totals[keys::messages];
        if (!sections.empty()) ++totals[keys::properties];
        if (hasChildren) ++totals[keys::children];
        KeyCounts seen;
        const auto memberAt = [&](const std::string& base, const std::string& name) {
            const int occurrence = ++seen[name];
            return memberPath(base, name.data(), name.size(), totals[name] > 1 ? occurrence : 0);
        };

        if (!root && !readsAsItself(node, internal, path)) return; // the subtree is skipped by readers

        std::vector<ReadBack> read = constructed(node.type, root);
        for (const Property* property : internal) {
            const PropertyImpl& imp = *DesignTreeNodeImp::of(property);
            const std::string here = memberAt(path, key(*property));
            if (imp.id == keys::children || imp.id == keys::properties || imp.id == keys::messages)
                report.add(here, ReportReason::ReservedIdentifier,
                           "changed: an attribute named " + quotedText(imp.id.value(), imp.id.length()) +
                               " is read back as the node's own " + imp.id.value() + ", not as an attribute");
            else
                checkProperty(*property, here, read);
        }
        if (hasMessages) checkMessages(node, memberAt(path, keys::messages));
        if (!sections.empty()) {
            const std::string base = memberAt(path, keys::properties);
            for (const UTF8String* section : sections) {
                const std::string sectionPath = memberPath(base, section->value(), section->length(), 0);
                checkText(*section, sectionPath, "section name");
                KeyCounts inSection, sectionSeen;
                for (int i = 0; const Property* p = node.getProperty(i); ++i)
                    if (DesignTreeNodeImp::of(p)->section == *section) ++inSection[key(*p)];
                for (int i = 0; const Property* p = node.getProperty(i); ++i) {
                    if (DesignTreeNodeImp::of(p)->section != *section) continue;
                    const std::string name = key(*p);
                    const int occurrence = ++sectionSeen[name];
                    checkProperty(*p,
                                  memberPath(sectionPath, name.data(), name.size(),
                                             inSection[name] > 1 ? occurrence : 0),
                                  read);
                }
            }
        }
        if (hasChildren) {
            const std::string base = memberAt(path, keys::children);
            // On the stack in reverse, so that they come off in document order.
            const std::size_t mark = pending.size();
            for (int i = 0; DesignTreeNode* child = node.getChild(i); ++i)
                pending.push_back(
                    {DesignTreeNodeImp::of(child), elementPath(base, static_cast<std::size_t>(i))});
            std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
        }
    }

    struct Pending {
        const DesignTreeNodeImp* node;
        std::string path;
    };
    std::vector<Pending> pending;

private:
    // The key as cJSON writes it: up to the first zero byte.
    static std::string key(const Property& property) { return DesignTreeNodeImp::of(&property)->id.value(); }

    // The writer leaves out an empty internal name.
    static bool leftOut(const PropertyImpl& imp) {
        return imp.type == Property::String && imp.size() == 1 && imp.id == keys::name &&
               static_cast<const StringPropertyImpl&>(imp)[0].isEmpty();
    }

    // What a reader makes of the written node's first "type" and "role" members.
    bool readsAsItself(const DesignTreeNodeImp& node, const std::vector<const Property*>& internal,
                       const std::string& path) {
        const auto word = [&internal](const char* id) -> const char* {
            for (const Property* property : internal) {
                const PropertyImpl& imp = *DesignTreeNodeImp::of(property);
                if (imp.id != id) continue;
                if (imp.type != Property::String || imp.size() != 1) return nullptr;
                return static_cast<const StringPropertyImpl&>(imp)[0].value();
            }
            return nullptr;
        };
        const char* type = word(keys::type);
        const char* role = word(keys::role);
        const int made = childKindOf(type, role);
        if (made == node.type) return true;
        if (made < 0)
            report.add(path, ReportReason::SkippedByReaders,
                       std::string("dropped: its \"type\" or \"role\" was changed, so readers skip this ") +
                           kindWord(node.type) + " with its subtree");
        else
            report.add(path, ReportReason::SkippedByReaders,
                       std::string("changed: its \"type\" or \"role\" was changed, so this ") +
                           kindWord(node.type) + " reads back as a " + kindWord(static_cast<Type>(made)));
        return false;
    }

    // The properties a reader's create function makes before it applies the members.
    static std::vector<ReadBack> constructed(Type type, bool root) {
        std::vector<const char*> ids;
        if (root) ids.push_back(keys::version);
        ids.push_back(keys::type);
        if (type != DesignTreeNode::Design && type != DesignTreeNode::Folder &&
            type != DesignTreeNode::Resource)
            ids.push_back(keys::role);
        ids.push_back(keys::name);
        ids.push_back(keys::guid);
        if (root) ids.push_back(keys::urn);
        std::vector<ReadBack> made;
        for (const char* id : ids) made.push_back({UTF8String(id), Property::String, std::string(), false});
        return made;
    }

    void checkProperty(const Property& handle, const std::string& path, std::vector<ReadBack>& read) {
        const PropertyImpl& imp = *DesignTreeNodeImp::of(&handle);
        checkText(imp.id, path, "identifier");
        const bool array = imp.type != Property::Null && imp.size() != 1;
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(imp.size()); ++i) {
            const std::string at = array ? elementPath(path, i) : path;
            if (imp.type == Property::Number) {
                const double value = static_cast<const NumberPropertyImpl&>(imp)[i];
                if (!std::isfinite(value))
                    report.add(at, ReportReason::NotFinite,
                               "changed: was " + numberText(value) + ", now null" +
                                   (array && i == 0 ? ": an array led by null stores nothing"
                                    : array         ? ": read back as 0"
                                                    : ""));
            } else if (imp.type == Property::String) {
                checkText(static_cast<const StringPropertyImpl&>(imp)[i], at, "value");
            }
        }
        int kind = imp.type;
        if (imp.size() == 0 && imp.type != Property::String && imp.type != Property::Null) {
            kind = Property::String;
            report.add(
                path, ReportReason::EmptyArrayKind,
                std::string("changed: a ") + (imp.type == Property::Number ? "number" : "boolean") +
                    " property without values is written as [], which reads back as a string property");
        }
        // The reader's lookup takes the first property with the identifier, of any kind: another kind makes
        // a new property, the same kind takes this one's values.
        for (ReadBack& earlier : read) {
            if (earlier.id != imp.id) continue;
            if (earlier.kind != kind) break;
            if (!earlier.claimed && imp.section == DesignTreeNodeImp::internalSection()) {
                earlier.claimed = true; // the constructor's own attribute, set again
                earlier.path = path;
                // Only a single value replaces the one the new node has; an array is appended to it.
                if (imp.size() != 1)
                    report.add(path, ReportReason::SameIdentifier,
                               "changed: written as an array, which reads back after the value a new node "
                               "already has for this attribute");
                return;
            }
            report.add(path, ReportReason::SameIdentifier,
                       "changed: reads back into " +
                           (earlier.path.empty() ? "the \"" + std::string(imp.id.value()) + "\" attribute"
                                                 : earlier.path) +
                           ", an earlier property with this identifier");
            return;
        }
        read.push_back({imp.id, kind, path, true});
    }

    void checkMessages(const DesignTreeNodeImp& node, const std::string& base) {
        std::size_t written = 0;
        for (int i = 0; i < node.numberOfMessages(); ++i) {
            DesignTreeNode::MessageType type;
            UTF8String message, code, argument1, argument2;
            node.getMessage(i, type, message, code, argument1, argument2);
            const std::string at = elementPath(base, written);
            if (!isWrittenMessageType(type)) {
                report.add(at, ReportReason::MessageNotWritten,
                           "dropped: message " + std::to_string(i) + " has the type " +
                               std::to_string(static_cast<long>(type)) +
                               ", not Info, Warning or Error, and is not written");
                continue;
            }
            ++written;
            checkText(code, memberPath(at, keys::messageCode, std::strlen(keys::messageCode), 0), "code");
            const std::string textPath = memberPath(at, keys::messageText, std::strlen(keys::messageText), 0);
            if (argument1.isEmpty() && argument2.isEmpty()) {
                checkText(message, textPath, "text");
                continue;
            }
            checkText(message, elementPath(textPath, 0), "text");
            checkText(argument1, elementPath(textPath, 1), "argument");
            if (!argument2.isEmpty()) checkText(argument2, elementPath(textPath, 2), "argument");
        }
    }

    void checkText(const UTF8String& value, const std::string& path, const char* what) {
        const std::size_t shown = std::strlen(value.value());
        if (shown != value.length())
            report.add(path, ReportReason::ZeroByte,
                       std::string("changed: the ") + what + " holds a zero byte; only the " +
                           std::to_string(shown) + " bytes before it are written");
        if (!isValidUTF8(value.value(), shown))
            report.add(path, ReportReason::InvalidUTF8,
                       std::string("changed: the ") + what +
                           " is not valid UTF-8; strict JSON parsers reject the whole document");
    }

    DocumentReportImp& report;
};

} // namespace

void checkWrittenTree(const DesignTreeNodeImp& root, DocumentReportImp& report) {
    Checker checker(report);
    checker.node(root, std::string(), true);
    while (!checker.pending.empty()) {
        const Checker::Pending current = std::move(checker.pending.back());
        checker.pending.pop_back();
        checker.node(*current.node, current.path, false);
    }
}

} // namespace veltrane::tessary::tavrel
