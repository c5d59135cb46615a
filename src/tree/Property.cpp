#include <tavrel/Property.h>

#include "tree/PropertyImpl.h"

namespace veltrane::tessary::tavrel {

namespace {
NumberPropertyImpl* numbers(PropertyImpl* imp) { return static_cast<NumberPropertyImpl*>(imp); }
BooleanPropertyImpl* booleans(PropertyImpl* imp) { return static_cast<BooleanPropertyImpl*>(imp); }
StringPropertyImpl* strings(PropertyImpl* imp) { return static_cast<StringPropertyImpl*>(imp); }
} // namespace

const char* const Property::sInternal = "internal";
const char* const Property::sHidden = "hidden";

Property::Property(PropertyImpl* imp) : imp(imp) {}
Property::~Property() { delete imp; }
void Property::getID(UTF8String& id) const { id = imp->id; }
void Property::getSection(UTF8String& section) const { section = imp->section; }
Property::PropertyType Property::getType() const { return imp->type; }
int Property::size() const { return imp->size(); }

NumberProperty::NumberProperty(const UTF8String& id, const UTF8String& section)
    : Property(new NumberPropertyImpl(id, section)) {}
double NumberProperty::getValue(int index) const {
    return numbers(imp)->has(index) ? numbers(imp)->values[static_cast<std::size_t>(index)] : 0.0;
}
void NumberProperty::setValue(double value) { numbers(imp)->setValue(value); }
void NumberProperty::addValue(double value) { numbers(imp)->addValue(value); }

BooleanProperty::BooleanProperty(const UTF8String& id, const UTF8String& section)
    : Property(new BooleanPropertyImpl(id, section)) {}
bool BooleanProperty::getValue(int index) const {
    return booleans(imp)->has(index) && booleans(imp)->values[static_cast<std::size_t>(index)];
}
void BooleanProperty::setValue(bool value) { booleans(imp)->setValue(value); }
void BooleanProperty::addValue(bool value) { booleans(imp)->addValue(value); }

StringProperty::StringProperty(const UTF8String& id, const UTF8String& section)
    : Property(new StringPropertyImpl(id, section)) {}
void StringProperty::getValue(UTF8String& value, int index) const {
    if (strings(imp)->has(index)) value = strings(imp)->values[static_cast<std::size_t>(index)];
}
void StringProperty::setValue(const UTF8String& value) { strings(imp)->setValue(value); }
void StringProperty::addValue(const UTF8String& value) { strings(imp)->addValue(value); }

NullProperty::NullProperty(const UTF8String& id, const UTF8String& section)
    : Property(new NullPropertyImpl(id, section)) {}

} // namespace veltrane::tessary::tavrel
