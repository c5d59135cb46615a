// SPDX-License-Identifier: MIT
#pragma once

struct cJSON;

namespace veltrane::tessary::tavrel {

class DesignTreeNodeImp;

// Where DesignTreeNodeImp::nodeFromJSON hands the "children" members of the nodes a read builds in its own
// way (on threads, or a piece of the text at a time), in the order it meets them.
class ChildListReader {
public:
    // The list of `parent` whose first item cJSON made is `firstElement`.
    virtual void childList(DesignTreeNodeImp& parent, const cJSON* firstElement) = 0;

protected:
    ~ChildListReader() = default;
};

} // namespace veltrane::tessary::tavrel
