// SPDX-License-Identifier: MIT
#pragma once

// What every Python object of one document shares, and the handles that Python objects hold. A handle is a
// shared owner of its document's state plus the address of its node or property: the tree lives as long as
// any of its objects does, whichever Python drops first.

#include "TextConversion.h"

#include <tavrel/Tavrel.h>

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace tavrel_python {

namespace tv = veltrane::tessary::tavrel;

struct DocumentState {
    std::unique_ptr<tv::Tavrel> tavrel;
    std::string path;                           // empty for a document made from a text
    std::unique_ptr<tv::DocumentReport> report; // null when no report was asked for
    // The call of the module that uses the tree now (CallGuard): its thread, and whether it runs without
    // the GIL (a read, save or print). Nothing else may touch the tree meanwhile.
    bool inUse = false;
    bool unlocked = false;
    unsigned long user = 0;
    // Removals destroy nodes and properties that Python may still hold. Each removal is numbered; the
    // addresses it destroyed are kept with its number, so that a handle older than that number knows its
    // target is gone even when a later node took the same address.
    std::uint64_t removals = 0;
    std::unordered_map<const void*, std::uint64_t> removed;

    // Records `node`'s whole subtree, its properties included, as destroyed by a new removal.
    void forgetSubtree(const tv::DesignTreeNode& node);
    // Records one property as destroyed by a new removal.
    void forgetProperty(const tv::Property& property);

private:
    void forget(const tv::DesignTreeNode& node, std::uint64_t removal);
};

// Raised for any use of an object whose document another call is using.
[[noreturn]] void throwBusy(const DocumentState& document);
// Raised for any use of an object that a removal destroyed.
[[noreturn]] void throwRemoved(const char* what);

template <typename Target> class Handle {
public:
    Handle(std::shared_ptr<DocumentState> document, Target* target)
        : document(std::move(document)), target(target), checked(this->document->removals) {}

    // The target, after making sure it still exists. Only within a call that holds the document
    // (CallGuard), so that nothing changes the tree between this check and the use of the target.
    Target& get() const {
        assert(document->inUse);
        if (checked != document->removals) recheck();
        return *target;
    }
    // The address, for equality and hashing; valid or not.
    const void* address() const { return target; }

    std::shared_ptr<DocumentState> document;

private:
    void recheck() const {
        auto found = document->removed.find(target);
        if (found != document->removed.end() && found->second > checked)
            throwRemoved(std::is_same_v<Target, tv::Property> ? "property" : "node");
        checked = document->removals;
    }

    Target* target;
    mutable std::uint64_t checked; // the last removal after which the target was known to exist
};

using NodeHandle = Handle<tv::DesignTreeNode>;
using PropertyHandle = Handle<tv::Property>;

// A node handle whose Python class is that of its kind; `node()` answers the kind's class.
template <typename Kind> struct KindHandle : NodeHandle {
    using NodeHandle::NodeHandle;
    Kind& node() const { return static_cast<Kind&>(get()); }
};

using DocumentHandle = KindHandle<tv::Tavrel>;
using FolderHandle = KindHandle<tv::DesignTreeFolderNode>;
using ResourceHandle = KindHandle<tv::DesignTreeResourceNode>;
using Geometry2dHandle = KindHandle<tv::DesignTreeGeometry2dNode>;
using Geometry3dHandle = KindHandle<tv::DesignTreeGeometry3dNode>;
using View2dHandle = KindHandle<tv::DesignTreeView2dNode>;
using View3dHandle = KindHandle<tv::DesignTreeView3dNode>;

// The Python object of `node` (None for null), of the class of its kind.
py::object wrapNode(const std::shared_ptr<DocumentState>& document, tv::DesignTreeNode* node);
// The Python object of `property` (None for null).
py::object wrapProperty(const std::shared_ptr<DocumentState>& document, tv::Property* property);

// A Python index into a list of `size`, negative ones counted from the end; IndexError outside it.
int listIndex(Py_ssize_t index, int size, const char* what);

} // namespace tavrel_python
