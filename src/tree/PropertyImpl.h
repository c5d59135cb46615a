// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Property.h>

#include <climits>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

struct cJSON;

namespace veltrane::tessary::tavrel {

class PropertyImpl {
public:
    // `section` must outlive the property: the tree keeps one copy of each section name (BlockArena::intern).
    PropertyImpl(Property::PropertyType type, const UTF8String& id, const UTF8String& section)
        : id(id), section(section), type(type) {}
    PropertyImpl(const PropertyImpl&) = delete;
    PropertyImpl& operator=(const PropertyImpl&) = delete;
    virtual ~PropertyImpl() = default;

    virtual int size() const = 0;
    // Adds the property to `object` as one member named by its id (the object of its section).
    virtual void addToJSON(cJSON* object) const = 0;

    const UTF8String id;
    const UTF8String& section; // shared by every property of the tree in that section
    // Last, so that a kind's value count fits in the padding behind it.
    const Property::PropertyType type;
};

// A property is the unit of a design tree's memory, so values are kept compactly: one value inline, more
// in a heap array whose capacity is the smallest power of two that holds them (so no capacity field).
template <Property::PropertyType Kind, typename Value> class ValuesPropertyImpl : public PropertyImpl {
public:
    ValuesPropertyImpl(const UTF8String& id, const UTF8String& section) : PropertyImpl(Kind, id, section) {}
    ~ValuesPropertyImpl() override {
        if (count == 1) {
            slot.one.~Value();
        } else if (count > 1) {
            for (std::uint32_t i = 0; i < count; ++i) slot.many[i].~Value();
            ::operator delete(slot.many);
        }
    }

    int size() const override { return static_cast<int>(count); }
    bool has(int index) const { return index >= 0 && static_cast<std::uint32_t>(index) < count; }
    const Value& operator[](std::uint32_t index) const { return count == 1 ? slot.one : slot.many[index]; }

    void setValue(const Value& value) {
        if (count == 1)
            slot.one = value;
        else
            addValue(value);
    }

    void addValue(const Value& value) {
        if (count == INT_MAX) throw std::length_error("too many values in one property");
        if (count == 0) {
            new (&slot.one) Value(value);
        } else if ((count & (count - 1)) == 0) {
            grow(count == 1 ? 2 : count * 2, value);
            return;
        } else {
            new (&slot.many[count]) Value(value);
        }
        ++count;
    }

    std::uint32_t count = 0;

private:
    // Moves the values into a new array of `capacity` and appends `value`; the values are unchanged when
    // the allocation fails.
    void grow(std::uint32_t capacity, const Value& value) {
        static_assert(std::is_nothrow_copy_constructible_v<Value> &&
                      std::is_nothrow_move_constructible_v<Value>);
        Value* array = static_cast<Value*>(::operator new(sizeof(Value) * capacity));
        if (count == 1) {
            new (&array[0]) Value(std::move(slot.one));
            slot.one.~Value();
        } else {
            for (std::uint32_t i = 0; i < count; ++i) {
                new (&array[i]) Value(std::move(slot.many[i]));
                slot.many[i].~Value();
            }
            ::operator delete(slot.many);
        }
        new (&array[count]) Value(value);
        slot.many = array;
        ++count;
    }

    union Slot {
        Slot() {}
        ~Slot() {}
        Value one;
        Value* many;
    } slot;
};

class NumberPropertyImpl final : public ValuesPropertyImpl<Property::Number, double> {
public:
    using ValuesPropertyImpl::ValuesPropertyImpl;
    void addToJSON(cJSON* object) const override;
};

class StringPropertyImpl final : public ValuesPropertyImpl<Property::String, UTF8String> {
public:
    using ValuesPropertyImpl::ValuesPropertyImpl;
    void addToJSON(cJSON* object) const override;
};

// Truth values packed one bit each: up to 64 inline, more in a heap array of words.
class BooleanPropertyImpl final : public PropertyImpl {
public:
    BooleanPropertyImpl(const UTF8String& id, const UTF8String& section)
        : PropertyImpl(Property::Boolean, id, section) {}
    ~BooleanPropertyImpl() override {
        if (count > 64) ::operator delete(bits.many);
    }

    int size() const override { return static_cast<int>(count); }
    bool has(int index) const { return index >= 0 && static_cast<std::uint32_t>(index) < count; }
    bool operator[](std::uint32_t index) const {
        const std::uint64_t word = count <= 64 ? bits.inlineWord : bits.many[index / 64];
        return (word >> (index % 64)) & 1U;
    }
    void setValue(bool value) {
        if (count == 1)
            put(0, value);
        else
            addValue(value);
    }
    void addValue(bool value);
    void addToJSON(cJSON* object) const override;

    std::uint32_t count = 0;

private:
    void put(std::uint32_t index, bool value) {
        std::uint64_t& word = count <= 64 ? bits.inlineWord : bits.many[index / 64];
        const std::uint64_t mask = std::uint64_t(1) << (index % 64);
        word = value ? (word | mask) : (word & ~mask);
    }

    union {
        std::uint64_t inlineWord = 0;
        std::uint64_t* many;
    } bits;
};

class NullPropertyImpl final : public PropertyImpl {
public:
    NullPropertyImpl(const UTF8String& id, const UTF8String& section)
        : PropertyImpl(Property::Null, id, section) {}
    int size() const override { return 1; }
    void addToJSON(cJSON* object) const override;
};

} // namespace veltrane::tessary::tavrel
