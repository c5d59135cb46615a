// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Property.h>

#include "tree/BlockArena.h"

#include <climits>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

struct cJSON;

namespace veltrane::tessary::tavrel {

// No virtual functions: a property is the unit of a tree's memory, and its kind is in `type`. The calls
// that depend on the kind switch on it (defined below the kinds).
class PropertyImpl {
public:
    // The tree keeps one copy of each section name (BlockArena::intern), and a property finds its tree's
    // arena through it.
    PropertyImpl(Property::PropertyType type, const UTF8String& id, const InternedText& section)
        : id(id), section(section), type(type) {}
    PropertyImpl(const PropertyImpl&) = delete;
    PropertyImpl& operator=(const PropertyImpl&) = delete;

    int size() const;
    // Adds the property to `object` as one member named by its id (the object of its section).
    void addToJSON(cJSON* object) const;
    // Ends the life of the property of its kind; the arena keeps the memory.
    void destroy() noexcept;

    BlockArena& arena() const { return section.arena(); }

    const UTF8String id;
    const InternedText& section; // shared by every property of the tree in that section
    // Last, so that a kind's value count fits in the padding behind it.
    const Property::PropertyType type;

protected:
    ~PropertyImpl() = default;
};

// Values are kept compactly: one value inline, more in an array of the tree's arena whose capacity is the
// smallest power of two that holds them (so no capacity field).
template <Property::PropertyType Kind, typename Value> class ValuesPropertyImpl : public PropertyImpl {
public:
    ValuesPropertyImpl(const UTF8String& id, const InternedText& section) : PropertyImpl(Kind, id, section) {}
    ~ValuesPropertyImpl() {
        if (count == 1) {
            slot.one.~Value();
        } else if (count > 1) {
            for (std::uint32_t i = 0; i < count; ++i) slot.many[i].~Value();
        }
    }

    int size() const { return static_cast<int>(count); }
    bool has(int index) const { return index >= 0 && static_cast<std::uint32_t>(index) < count; }
    const Value& operator[](std::uint32_t index) const { return count == 1 ? slot.one : slot.many[index]; }

    // By value: a caller's temporary text is moved in, not copied.
    void setValue(Value value) {
        if (count == 1)
            slot.one = std::move(value);
        else
            addValue(std::move(value));
    }

    void addValue(Value value) {
        if (count == INT_MAX) throw std::length_error("too many values in one property");
        if (count == 0) {
            new (&slot.one) Value(std::move(value));
        } else if ((count & (count - 1)) == 0) {
            grow(count == 1 ? 2 : count * 2, std::move(value));
            return;
        } else {
            new (&slot.many[count]) Value(std::move(value));
        }
        ++count;
    }

    std::uint32_t count = 0;

private:
    // Moves the values into a new array of `capacity` and appends `value`; the values are unchanged when
    // the allocation fails.
    void grow(std::uint32_t capacity, Value&& value) {
        static_assert(std::is_nothrow_copy_constructible_v<Value> &&
                      std::is_nothrow_move_constructible_v<Value>);
        BlockArena& memory = arena();
        Value* array = static_cast<Value*>(memory.allocate(sizeof(Value) * capacity));
        if (count == 1) {
            new (&array[0]) Value(std::move(slot.one));
            slot.one.~Value();
        } else {
            for (std::uint32_t i = 0; i < count; ++i) {
                new (&array[i]) Value(std::move(slot.many[i]));
                slot.many[i].~Value();
            }
            memory.recycle(slot.many, sizeof(Value) * count);
        }
        new (&array[count]) Value(std::move(value));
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
    void addToJSON(cJSON* object) const;
};

class StringPropertyImpl final : public ValuesPropertyImpl<Property::String, UTF8String> {
public:
    using ValuesPropertyImpl::ValuesPropertyImpl;
    void addToJSON(cJSON* object) const;
};

// Truth values packed one bit each: up to 64 inline, more in an array of words in the tree's arena.
class BooleanPropertyImpl final : public PropertyImpl {
public:
    BooleanPropertyImpl(const UTF8String& id, const InternedText& section)
        : PropertyImpl(Property::Boolean, id, section) {}
    int size() const { return static_cast<int>(count); }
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
    void addToJSON(cJSON* object) const;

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
    NullPropertyImpl(const UTF8String& id, const InternedText& section)
        : PropertyImpl(Property::Null, id, section) {}
    int size() const { return 1; }
    void addToJSON(cJSON* object) const;
};

// Calls `f` with the property as its kind.
template <typename F> decltype(auto) asKind(const PropertyImpl& imp, F&& f) {
    switch (imp.type) {
    case Property::Number:
        return f(static_cast<const NumberPropertyImpl&>(imp));
    case Property::Boolean:
        return f(static_cast<const BooleanPropertyImpl&>(imp));
    case Property::String:
        return f(static_cast<const StringPropertyImpl&>(imp));
    default:
        return f(static_cast<const NullPropertyImpl&>(imp));
    }
}

inline int PropertyImpl::size() const {
    return asKind(*this, [](const auto& kind) { return kind.size(); });
}

inline void PropertyImpl::addToJSON(cJSON* object) const {
    asKind(*this, [object](const auto& kind) { kind.addToJSON(object); });
}

inline void PropertyImpl::destroy() noexcept {
    asKind(*this, [](const auto& kind) {
        using Kind = std::remove_const_t<std::remove_reference_t<decltype(kind)>>;
        const_cast<Kind&>(kind).~Kind();
    });
}

} // namespace veltrane::tessary::tavrel
