#pragma once

#include <tavrel/Property.h>

#include <vector>

struct cJSON;

namespace veltrane::tessary::tavrel {

class PropertyImpl {
public:
    PropertyImpl(Property::PropertyType type, const UTF8String& id, const UTF8String& section)
        : type(type), id(id), section(section) {}
    PropertyImpl(const PropertyImpl&) = delete;
    PropertyImpl& operator=(const PropertyImpl&) = delete;
    virtual ~PropertyImpl() = default;

    virtual int size() const = 0;
    // Adds the property to `object` as one member named by its id (the object of its section).
    virtual void addToJSON(cJSON* object) const = 0;

    const Property::PropertyType type;
    const UTF8String id;
    const UTF8String section;
};

// The three kinds with values share one shape: an ordered list that setValue replaces or extends.
template <Property::PropertyType Kind, typename Value, typename Storage = std::vector<Value>>
class ValuesPropertyImpl : public PropertyImpl {
public:
    ValuesPropertyImpl(const UTF8String& id, const UTF8String& section) : PropertyImpl(Kind, id, section) {}

    int size() const override { return static_cast<int>(values.size()); }
    bool has(int index) const { return index >= 0 && static_cast<std::size_t>(index) < values.size(); }
    void setValue(const Value& value) {
        if (values.size() == 1)
            values[0] = value;
        else
            values.push_back(value);
    }
    void addValue(const Value& value) { values.push_back(value); }

    Storage values;
};

class NumberPropertyImpl final : public ValuesPropertyImpl<Property::Number, double> {
public:
    using ValuesPropertyImpl::ValuesPropertyImpl;
    void addToJSON(cJSON* object) const override;
};

// std::vector<bool> keeps the values packed, one bit each, with its own count.
class BooleanPropertyImpl final : public ValuesPropertyImpl<Property::Boolean, bool> {
public:
    using ValuesPropertyImpl::ValuesPropertyImpl;
    void addToJSON(cJSON* object) const override;
};

class StringPropertyImpl final : public ValuesPropertyImpl<Property::String, UTF8String> {
public:
    using ValuesPropertyImpl::ValuesPropertyImpl;
    void addToJSON(cJSON* object) const override;
};

class NullPropertyImpl final : public PropertyImpl {
public:
    NullPropertyImpl(const UTF8String& id, const UTF8String& section)
        : PropertyImpl(Property::Null, id, section) {}
    int size() const override { return 1; }
    void addToJSON(cJSON* object) const override;
};

} // namespace veltrane::tessary::tavrel
