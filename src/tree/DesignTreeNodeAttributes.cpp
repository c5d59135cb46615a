// SPDX-License-Identifier: MIT
#include "tree/DesignTreeNodeImp.h"

#include "tree/FormatKeys.h"
#include "tree/NumberConversion.h"

namespace veltrane::tessary::tavrel {

// A property of the right kind that holds no value answers false, like an absent one.
bool DesignTreeNodeImp::getStringAttribute(const char* key, UTF8String& value) const {
    StringProperty* property = findAttribute<StringProperty>(UTF8String(key));
    if (!property || property->size() < 1) return false;
    property->getValue(value, 0);
    return true;
}

void DesignTreeNodeImp::setStringAttribute(const char* key, const UTF8String& value) {
    createStringProperty(key, value, internalSection());
}

bool DesignTreeNodeImp::getIntegerAttribute(const char* key, int& value) const {
    NumberProperty* property = findAttribute<NumberProperty>(UTF8String(key));
    int result;
    if (!property || property->size() < 1 || !truncateToInt(property->getValue(0), result)) return false;
    value = result;
    return true;
}

void DesignTreeNodeImp::setIntegerAttribute(const char* key, int value) {
    createNumberProperty(key, static_cast<double>(value), internalSection());
}

bool DesignTreeNodeImp::getBooleanAttribute(const char* key, bool& value) const {
    BooleanProperty* property = findAttribute<BooleanProperty>(UTF8String(key));
    if (!property || property->size() < 1) return false;
    value = property->getValue(0);
    return true;
}

void DesignTreeNodeImp::setBooleanAttribute(const char* key, bool value) {
    createBooleanProperty(key, value, internalSection());
}

bool DesignTreeNodeImp::getIntegerPairAttribute(const char* key, int& value0, int& value1) const {
    NumberProperty* property = findAttribute<NumberProperty>(UTF8String(key));
    int first, second;
    if (!property || property->size() != 2 || !truncateToInt(property->getValue(0), first) ||
        !truncateToInt(property->getValue(1), second))
        return false;
    value0 = first;
    value1 = second;
    return true;
}

void DesignTreeNodeImp::addIntegerPairAttribute(const char* key, int value0, int value1) {
    NumberProperty* property = createNumberPropertyArray(key, internalSection());
    property->addValue(static_cast<double>(value0));
    property->addValue(static_cast<double>(value1));
}

bool DesignTreeNodeImp::getFourNumberAttribute(const char* key, double& value0, double& value1,
                                               double& value2, double& value3) const {
    NumberProperty* property = findAttribute<NumberProperty>(UTF8String(key));
    if (!property || property->size() != 4) return false;
    value0 = property->getValue(0);
    value1 = property->getValue(1);
    value2 = property->getValue(2);
    value3 = property->getValue(3);
    return true;
}

void DesignTreeNodeImp::addFourNumberAttribute(const char* key, double value0, double value1, double value2,
                                               double value3) {
    NumberProperty* property = createNumberPropertyArray(key, internalSection());
    property->addValue(value0);
    property->addValue(value1);
    property->addValue(value2);
    property->addValue(value3);
}

bool DesignTreeNodeImp::getStatus(UTF8String& value) const { return getStringAttribute(keys::status, value); }
void DesignTreeNodeImp::setStatus(const UTF8String& value) { setStringAttribute(keys::status, value); }
bool DesignTreeNodeImp::getProgress(UTF8String& value) const {
    return getStringAttribute(keys::progress, value);
}
void DesignTreeNodeImp::setProgress(const UTF8String& value) { setStringAttribute(keys::progress, value); }
bool DesignTreeNodeImp::getChannel(UTF8String& value) const {
    return getStringAttribute(keys::channel, value);
}
void DesignTreeNodeImp::setChannel(const UTF8String& value) { setStringAttribute(keys::channel, value); }
bool DesignTreeNodeImp::getOrder(int& value) const { return getIntegerAttribute(keys::order, value); }
void DesignTreeNodeImp::setOrder(int value) { setIntegerAttribute(keys::order, value); }
bool DesignTreeNodeImp::getHasThumbnail(bool& value) const {
    return getBooleanAttribute(keys::hasThumbnail, value);
}
bool DesignTreeNodeImp::getUseAsDefault(bool& value) const {
    return getBooleanAttribute(keys::useAsDefault, value);
}
void DesignTreeNodeImp::setUseAsDefault(bool value) { setBooleanAttribute(keys::useAsDefault, value); }
void DesignTreeNodeImp::setGUID(const UTF8String& value) { setStringAttribute(keys::guid, value); }

} // namespace veltrane::tessary::tavrel
