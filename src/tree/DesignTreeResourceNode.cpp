// SPDX-License-Identifier: MIT
#include <tavrel/DesignTreeResourceNode.h>

#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"

#include <string>

namespace veltrane::tessary::tavrel {

// Gives a resource node typed access to its attributes: each getter and setter passes one fixed
// key to the node's `imp`, and a getter returns the bool that the lookup gives. URNs differ in
// that both of their setters rewrite the text before storing it under the one "urn" key. This
// function does the part they share, turning each backslash into a slash in a copy of the path.
UTF8String withSlashes(const UTF8String& path) {
    std::string text(path.value(), path.length());
    for (char& c : text)
        if (c == '\\') c = '/';
    return UTF8String(text.data(), text.size());
}

// Builds the placeholder form of a path in steps: "a\b.svf" becomes "a/b.svf", then "/a/b.svf",
// then "$file$/a/b.svf". An empty path gives "$file$/".
UTF8String bubbleURN(const UTF8String& path) {
    const UTF8String slashed = withSlashes(path);
    std::string text(slashed.value(), slashed.length());
    // Only the first character is looked at: "../x" keeps its second dot, "./" and "." keep theirs.
    if (text.size() > 2 && text[0] == '.') text.erase(0, 1);
    // Comes after the dot is dropped, so that "./x", by now "/x", gets no second slash.
    if (text.empty() || text[0] != '/') text.insert(0, 1, '/');
    // Goes in last, because the test above has to see the path's own first character.
    text.insert(0, keys::urnPlaceholder);
    return UTF8String(text.data(), text.size());
}

DesignTreeResourceNode::DesignTreeResourceNode()
    : DesignTreeNode(new DesignTreeNodeImp(Resource, UTF8String())) {}
DesignTreeResourceNode::~DesignTreeResourceNode() = default;
DesignTreeResourceNode::DesignTreeResourceNode(DesignTreeNodeImp* imp) : DesignTreeNode(imp) {}
bool DesignTreeResourceNode::getRole(UTF8String& value) const {
    return imp->getStringAttribute(keys::role, value);
}
void DesignTreeResourceNode::setRole(const UTF8String& value) { imp->setStringAttribute(keys::role, value); }
bool DesignTreeResourceNode::getID(UTF8String& value) const {
    return imp->getStringAttribute(keys::id, value);
}
void DesignTreeResourceNode::setID(const UTF8String& value) { imp->setStringAttribute(keys::id, value); }
bool DesignTreeResourceNode::getURN(UTF8String& value) const {
    return imp->getStringAttribute(keys::urn, value);
}
// Adds no placeholder, unlike setBubbleURN: "a\b" is stored as plain "a/b".
void DesignTreeResourceNode::setURN(const UTF8String& value) {
    imp->setStringAttribute(keys::urn, withSlashes(value));
}
void DesignTreeResourceNode::setBubbleURN(const UTF8String& path) {
    imp->setStringAttribute(keys::urn, bubbleURN(path));
}
bool DesignTreeResourceNode::getMIMEType(UTF8String& value) const {
    return imp->getStringAttribute(keys::mime, value);
}
void DesignTreeResourceNode::setMIMEType(const UTF8String& value) {
    imp->setStringAttribute(keys::mime, value);
}
bool DesignTreeResourceNode::getFileSize(int& value) const {
    return imp->getIntegerAttribute(keys::size, value);
}
void DesignTreeResourceNode::setFileSize(int value) { imp->setIntegerAttribute(keys::size, value); }
bool DesignTreeResourceNode::getFileSize64(std::int64_t& value) const {
    return imp->getInteger64Attribute(keys::size, value);
}
// Writes the same "size" key as setFileSize; the two widths are not separate attributes.
void DesignTreeResourceNode::setFileSize64(std::int64_t value) {
    imp->setInteger64Attribute(keys::size, value);
}
bool DesignTreeResourceNode::getFileResolution(int& value0, int& value1) const {
    return imp->getIntegerPairAttribute(keys::resolution, value0, value1);
}
void DesignTreeResourceNode::setFileResolution(int value0, int value1) {
    imp->addIntegerPairAttribute(keys::resolution, value0, value1);
}

} // namespace veltrane::tessary::tavrel
