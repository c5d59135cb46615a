// SPDX-License-Identifier: MIT
#include <tavrel/Property.h>

#include "tree/PropertyImpl.h"
#include "tree/TreeIndex.h"

#include <cstring>

namespace veltrane::tessary::tavrel {

namespace {
// Gives typed access to a property's values by casting its implementation to the matching kind.
// The casts are unchecked, so each property class must sit on an implementation of its own kind.
// Reading at an index out of range does not fail: it gives 0.0 or false, or leaves the caller's
// string as it was. String writes are also reported to the tree's index.
NumberPropertyImpl* numbers(PropertyImpl* imp) { return static_cast<NumberPropertyImpl*>(imp); }
BooleanPropertyImpl* booleans(PropertyImpl* imp) { return static_cast<BooleanPropertyImpl*>(imp); }
StringPropertyImpl* strings(PropertyImpl* imp) { return static_cast<StringPropertyImpl*>(imp); }
} // namespace

const char* const Property::sInternal = "internal";
const char* const Property::sHidden = "hidden";

Property::Property(PropertyImpl* imp) : imp(imp) {}
// The node that made the property ends its implementation's life (PropertyImpl::destroy).
Property::~Property() = default;
void Property::getID(UTF8String& id) const { id = imp->id; }
void Property::getSection(UTF8String& section) const { section = imp->section; }
Property::PropertyType Property::getType() const { return imp->type; }
int Property::size() const { return imp->size(); }

NumberProperty::NumberProperty(PropertyImpl* imp) : Property(imp) {}
double NumberProperty::getValue(int index) const {
    return numbers(imp)->has(index) ? (*numbers(imp))[static_cast<std::uint32_t>(index)] : 0.0;
}
// Replaces the value only when there is exactly one; otherwise the value is appended.
void NumberProperty::setValue(double value) { numbers(imp)->setValue(value); }
void NumberProperty::addValue(double value) { numbers(imp)->addValue(value); }

BooleanProperty::BooleanProperty(PropertyImpl* imp) : Property(imp) {}
bool BooleanProperty::getValue(int index) const {
    return booleans(imp)->has(index) && (*booleans(imp))[static_cast<std::uint32_t>(index)];
}
void BooleanProperty::setValue(bool value) { booleans(imp)->setValue(value); }
void BooleanProperty::addValue(bool value) { booleans(imp)->addValue(value); }

StringProperty::StringProperty(PropertyImpl* imp) : Property(imp) {}
void StringProperty::getValue(UTF8String& value, int index) const {
    if (strings(imp)->has(index)) value = (*strings(imp))[static_cast<std::uint32_t>(index)];
}
void StringProperty::setValue(const UTF8String& value) {
    strings(imp)->setValue(value);
    // Comes after the write, since the index is handed only the property and not the new text.
    TreeIndex::stored(*imp);
}
void StringProperty::addValue(const UTF8String& value) {
    strings(imp)->addValue(value);
    TreeIndex::stored(*imp);
}

NullProperty::NullProperty(PropertyImpl* imp) : Property(imp) {}

void BooleanPropertyImpl::addValue(bool value) {
    if (count == INT_MAX) throw std::length_error("too many values in one property");
    if (count == 64) {
        auto* words = static_cast<std::uint64_t*>(arena().allocate(2 * sizeof(std::uint64_t)));
        // Must be copied before `many` is set, because the two share the same memory.
        words[0] = bits.inlineWord;
        bits.many = words;
    } else if (count > 64 && count % 64 == 0) {
        const std::uint32_t used = count / 64;
        // Full words in a power-of-two number mean a full array: at 128 values two words become
        // four, while at 192 the fourth is still free.
        if ((used & (used - 1)) == 0) {
            BlockArena& memory = arena();
            auto* words = static_cast<std::uint64_t*>(memory.allocate(2 * used * sizeof(std::uint64_t)));
            std::memcpy(words, bits.many, used * sizeof(std::uint64_t));
            memory.recycle(bits.many, used * sizeof(std::uint64_t));
            bits.many = words;
        }
    }
    // Raised before put, which picks the inline word or the array by `count`, and after the
    // allocation, so that a failure there leaves the values as they were.
    ++count;
    put(count - 1, value);
}

} // namespace veltrane::tessary::tavrel
