// SPDX-License-Identifier: MIT
#include <tavrel/DesignTreeResourceNode.h>

#include "tree/DesignTreeNodeKinds.h"
#include "tree/FormatKeys.h"

#include <cmath>
#include <cstdint>
#include <string>

namespace veltrane::tessary::tavrel {

UTF8String withSlashes(const UTF8String& path) {
    std::string text(path.value(), path.length());
    for (char& c : text)
        if (c == '\\') c = '/';
    return UTF8String(text.data(), text.size());
}

bool DesignTreeResourceNodeImp::getRole(UTF8String& value) const {
    return getStringAttribute(keys::role, value);
}
void DesignTreeResourceNodeImp::setRole(const UTF8String& value) { setStringAttribute(keys::role, value); }
bool DesignTreeResourceNodeImp::getID(UTF8String& value) const { return getStringAttribute(keys::id, value); }
void DesignTreeResourceNodeImp::setID(const UTF8String& value) { setStringAttribute(keys::id, value); }
bool DesignTreeResourceNodeImp::getURN(UTF8String& value) const {
    return getStringAttribute(keys::urn, value);
}
void DesignTreeResourceNodeImp::setURN(const UTF8String& value) {
    setStringAttribute(keys::urn, withSlashes(value));
}

void DesignTreeResourceNodeImp::setBubbleURN(const UTF8String& path) {
    const UTF8String slashed = withSlashes(path);
    std::string text(slashed.value(), slashed.length());
    // Only the first character is looked at: "../x" keeps its second dot, "./" and "." keep theirs.
    if (text.size() > 2 && text[0] == '.') text.erase(0, 1);
    if (text.empty() || text[0] != '/') text.insert(0, 1, '/');
    text.insert(0, keys::urnPlaceholder);
    setStringAttribute(keys::urn, UTF8String(text.data(), text.size()));
}

bool DesignTreeResourceNodeImp::getMIMEType(UTF8String& value) const {
    return getStringAttribute(keys::mime, value);
}
void DesignTreeResourceNodeImp::setMIMEType(const UTF8String& value) {
    setStringAttribute(keys::mime, value);
}
bool DesignTreeResourceNodeImp::getFileSize(int& value) const {
    return getIntegerAttribute(keys::size, value);
}
void DesignTreeResourceNodeImp::setFileSize(int value) { setIntegerAttribute(keys::size, value); }
bool DesignTreeResourceNodeImp::getFileResolution(int& value0, int& value1) const {
    return getIntegerPairAttribute(keys::resolution, value0, value1);
}
void DesignTreeResourceNodeImp::setFileResolution(int value0, int value1) {
    addIntegerPairAttribute(keys::resolution, value0, value1);
}

using ResourceImp = DesignTreeResourceNodeImp;

namespace {

// Truncates toward zero; false for NaN and for values whose truncation lies outside std::int64_t (2^63 is
// the first double past its end).
bool truncateToInt64(double value, std::int64_t& result) {
    constexpr double limit = 9223372036854775808.0;
    const double whole = std::trunc(value);
    if (!(whole >= -limit && whole < limit)) return false;
    result = static_cast<std::int64_t>(whole);
    return true;
}

} // namespace

DesignTreeResourceNode::DesignTreeResourceNode() : DesignTreeNode(new ResourceImp()) {}
DesignTreeResourceNode::~DesignTreeResourceNode() = default;
DesignTreeResourceNode::DesignTreeResourceNode(DesignTreeNodeImp* imp) : DesignTreeNode(imp) {}
bool DesignTreeResourceNode::getRole(UTF8String& value) const { return as<ResourceImp>(imp)->getRole(value); }
void DesignTreeResourceNode::setRole(const UTF8String& value) { as<ResourceImp>(imp)->setRole(value); }
bool DesignTreeResourceNode::getID(UTF8String& value) const { return as<ResourceImp>(imp)->getID(value); }
void DesignTreeResourceNode::setID(const UTF8String& value) { as<ResourceImp>(imp)->setID(value); }
bool DesignTreeResourceNode::getURN(UTF8String& value) const { return as<ResourceImp>(imp)->getURN(value); }
void DesignTreeResourceNode::setURN(const UTF8String& value) { as<ResourceImp>(imp)->setURN(value); }
void DesignTreeResourceNode::setBubbleURN(const UTF8String& path) {
    as<ResourceImp>(imp)->setBubbleURN(path);
}
bool DesignTreeResourceNode::getMIMEType(UTF8String& value) const {
    return as<ResourceImp>(imp)->getMIMEType(value);
}
void DesignTreeResourceNode::setMIMEType(const UTF8String& value) {
    as<ResourceImp>(imp)->setMIMEType(value);
}
bool DesignTreeResourceNode::getFileSize(int& value) const {
    return as<ResourceImp>(imp)->getFileSize(value);
}
void DesignTreeResourceNode::setFileSize(int value) { as<ResourceImp>(imp)->setFileSize(value); }
bool DesignTreeResourceNode::getFileSize64(std::int64_t& value) const {
    const Property* property = imp->attributeProperty(UTF8String(keys::size));
    if (!property || property->getType() != Property::Number || property->size() < 1) return false;
    std::int64_t result;
    if (!truncateToInt64(static_cast<const NumberProperty*>(property)->getValue(0), result)) return false;
    value = result;
    return true;
}
void DesignTreeResourceNode::setFileSize64(std::int64_t value) {
    // From 2^63 - 512 on the nearest double is 2^63, which getFileSize64 could not give back: the largest
    // double below it is stored instead.
    constexpr std::int64_t largest = INT64_MAX - 1023; // 2^63 - 1024
    const double stored = static_cast<double>(value > largest ? largest : value);
    imp->createNumberProperty(keys::size, stored, DesignTreeNodeImp::internalSection());
}
bool DesignTreeResourceNode::getFileResolution(int& value0, int& value1) const {
    return as<ResourceImp>(imp)->getFileResolution(value0, value1);
}
void DesignTreeResourceNode::setFileResolution(int value0, int value1) {
    as<ResourceImp>(imp)->setFileResolution(value0, value1);
}

} // namespace veltrane::tessary::tavrel
