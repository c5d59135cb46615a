// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Export.h>
#include <tavrel/UTF8String.h>

#include <cstdint>

namespace veltrane::tessary::tavrel {

using core::string::UTF8String;

class PropertyImpl;
class DesignTreeNodeImp;

/// One named, typed list of values attached to a tree node, in a named section.
///
/// Properties are made and owned by nodes (DesignTreeNode::create…Property); callers get plain pointers that
/// stay valid until the node is destroyed or the property removed (DesignTreeNode::removeProperty), and
/// never delete them. A node's own attributes are properties in
/// the section sInternal; every other section is the caller's.
class TAVREL_EXPORT Property {
public:
    /// The kind of a property's values.
    enum PropertyType : std::int32_t { String = 0, Number = 1, Boolean = 2, Null = 3 };

    /// "internal": the section of node attributes.
    static const char* const sInternal;
    /// "hidden": a section name for callers; the library treats it like any other user section.
    static const char* const sHidden;

    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    virtual ~Property();

    /// Assigns the identifier to `id`.
    void getID(UTF8String& id) const;
    /// Assigns the section name to `section`.
    void getSection(UTF8String& section) const;
    /// The kind, fixed at construction.
    PropertyType getType() const;
    /// The number of values held; always 1 for a null property.
    int size() const;

protected:
    /// A handle on `imp`; the node that holds the property ends the lives of both.
    explicit Property(PropertyImpl* imp);
    /// The private implementation that holds the identifier, the section and the values.
    PropertyImpl* imp;

private:
    friend class DesignTreeNodeImp;
};

/// A property holding numbers (doubles).
class TAVREL_EXPORT NumberProperty : public Property {
public:
    /// Number, the kind of every NumberProperty.
    static PropertyType getType() { return Number; }
    /// Value `index` (0-based, insertion order); 0 for an index outside 0 ≤ index < size().
    double getValue(int index) const;
    /// Replaces the value when the property holds exactly one; appends it otherwise.
    void setValue(double value);
    /// Appends `value`.
    void addValue(double value);

private:
    friend class DesignTreeNodeImp;
    explicit NumberProperty(PropertyImpl* imp);
};

/// A property holding truth values.
class TAVREL_EXPORT BooleanProperty : public Property {
public:
    /// Boolean, the kind of every BooleanProperty.
    static PropertyType getType() { return Boolean; }
    /// Value `index` (0-based, insertion order); false for an index outside 0 ≤ index < size().
    bool getValue(int index) const;
    /// Replaces the value when the property holds exactly one; appends it otherwise.
    void setValue(bool value);
    /// Appends `value`.
    void addValue(bool value);

private:
    friend class DesignTreeNodeImp;
    explicit BooleanProperty(PropertyImpl* imp);
};

/// A property holding texts.
class TAVREL_EXPORT StringProperty : public Property {
public:
    /// String, the kind of every StringProperty.
    static PropertyType getType() { return String; }
    /// Assigns value `index` (0-based, insertion order) to `value`; leaves `value` untouched for an index
    /// outside 0 ≤ index < size().
    void getValue(UTF8String& value, int index) const;
    /// Replaces the value when the property holds exactly one; appends a copy otherwise.
    void setValue(const UTF8String& value);
    /// Appends a copy of `value`.
    void addValue(const UTF8String& value);

private:
    friend class DesignTreeNodeImp;
    explicit StringProperty(PropertyImpl* imp);
};

/// A property that stands for the JSON value null; it holds no values, and size() is 1.
class TAVREL_EXPORT NullProperty : public Property {
public:
    /// Null, the kind of every NullProperty.
    static PropertyType getType() { return Null; }

private:
    friend class DesignTreeNodeImp;
    explicit NullProperty(PropertyImpl* imp);
};

} // namespace veltrane::tessary::tavrel
