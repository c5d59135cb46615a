// SPDX-License-Identifier: MIT
#include <tavrel/Tavrel.h>

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace veltrane::tessary::tavrel;
using tavrel_test::text;

namespace {

// One kind's way of making a property on a node and reading a value back, so the value rules can be
// checked once for every kind.
struct NumberKind {
    using Handle = NumberProperty;
    // The array form makes the property with no values, so a test can start from the empty state
    // and add values itself.
    static NumberProperty* make(DesignTreeNode& node) { return node.createNumberPropertyArray("p", "user"); }
    // Multiples of 1.5 this small are exact in a `double`, so they can be compared with
    // `EXPECT_EQ`. The tests start at 1, since `value(0)` would equal the 0.0 that an index
    // outside the values gives.
    static double value(int i) { return 1.5 * i; }
    static double read(const NumberProperty& p, int index) { return p.getValue(index); }
};

struct BooleanKind {
    using Handle = BooleanProperty;
    static BooleanProperty* make(DesignTreeNode& node) {
        return node.createBooleanPropertyArray("p", "user");
    }
    // Alternates, so a replaced value differs from its predecessor.
    static bool value(int i) { return i % 2 == 1; }
    static bool read(const BooleanProperty& p, int index) { return p.getValue(index); }
};

struct StringKind {
    using Handle = StringProperty;
    static StringProperty* make(DesignTreeNode& node) { return node.createStringPropertyArray("p", "user"); }
    // Gives "v1", "v2" and so on, each different from the "untouched" that `read` starts with.
    static UTF8String value(int i) { return UTF8String(("v" + std::to_string(i)).c_str()); }
    // `getValue` leaves its output alone when the index holds no value, so a missing value comes
    // back as "untouched" and cannot pass for a stored one.
    static UTF8String read(const StringProperty& p, int index) {
        UTF8String out("untouched");
        p.getValue(out, index);
        return out;
    }
};

// Carries no state: each test body makes its own node and property through `Kind`, and runs once
// for each type listed in `Kinds`.
template <typename Kind> class PropertyValues : public ::testing::Test {};
using Kinds = ::testing::Types<NumberKind, BooleanKind, StringKind>;
TYPED_TEST_SUITE(PropertyValues, Kinds);

} // namespace

// Walks one property through the three cases of `setValue`: no value, one value and several. For
// booleans the stored values run true, then false, then false and true, and finally false, true,
// false.
TYPED_TEST(PropertyValues, SetValueReplacesOnlyASingleValue) {
    using Kind = TypeParam;
    DesignTreeFolderNode node("n");
    auto* p = Kind::make(node);
    EXPECT_EQ(p->size(), 0);

    p->setValue(Kind::value(1)); // empty: appended
    ASSERT_EQ(p->size(), 1);
    EXPECT_EQ(Kind::read(*p, 0), Kind::value(1));

    p->setValue(Kind::value(2)); // one value: replaced
    ASSERT_EQ(p->size(), 1);
    EXPECT_EQ(Kind::read(*p, 0), Kind::value(2));

    // Brings the property to two values, the smallest size at which `setValue` appends instead of
    // replacing.
    p->addValue(Kind::value(3));
    ASSERT_EQ(p->size(), 2);

    p->setValue(Kind::value(4)); // two values: appended, the others stay
    ASSERT_EQ(p->size(), 3);
    EXPECT_EQ(Kind::read(*p, 0), Kind::value(2));
    EXPECT_EQ(Kind::read(*p, 1), Kind::value(3));
    EXPECT_EQ(Kind::read(*p, 2), Kind::value(4));
}

TYPED_TEST(PropertyValues, AddValueAlwaysAppendsInCallOrder) {
    using Kind = TypeParam;
    DesignTreeFolderNode node("n");
    auto* p = Kind::make(node);
    // The property is still empty, so this appends like `addValue` and gives the first of the
    // three expected values.
    p->setValue(Kind::value(1));
    p->addValue(Kind::value(2));
    p->addValue(Kind::value(2)); // duplicates are kept
    ASSERT_EQ(p->size(), 3);
    EXPECT_EQ(Kind::read(*p, 0), Kind::value(1));
    EXPECT_EQ(Kind::read(*p, 1), Kind::value(2));
    EXPECT_EQ(Kind::read(*p, 2), Kind::value(2));
}

TEST(Property, BooleanValuesBeyondOneStorageWord) {
    DesignTreeFolderNode node("n");
    BooleanProperty* p = node.createBooleanPropertyArray("flags", "user");
    // 32 is not a multiple of 3, so it needs its own condition to be true. Its neighbour 31 is
    // false, which lets a mix-up between the two show.
    auto pattern = [](int i) { return i % 3 == 0 || i == 32; };
    // 33 values are one more than 32 bits can hold, so the last one lies past a 32-bit word.
    for (int i = 0; i < 33; ++i) p->addValue(pattern(i));
    ASSERT_EQ(p->size(), 33);
    for (int i = 0; i < 33; ++i) EXPECT_EQ(p->getValue(i), pattern(i)) << i;
    EXPECT_TRUE(p->getValue(32));
    EXPECT_FALSE(p->getValue(31));
}

TEST(Property, GetValueOutsideTheValuesIsHarmless) {
    DesignTreeFolderNode node("n");
    NumberProperty* number = node.createNumberProperty("n", 7.5, "user");
    BooleanProperty* boolean = node.createBooleanProperty("b", true, "user");
    StringProperty* string = node.createStringProperty("s", "held", "user");
    StringProperty* empty = node.createStringPropertyArray("e", "user");

    // Each of the three properties holds one value, so 1 is the first index past the end. The held
    // 7.5 and true differ from the expected 0.0 and false, so a read that fell back to the nearest
    // value would fail.
    for (int index : {-1, 1, 2, INT_MAX, INT_MIN}) {
        EXPECT_EQ(number->getValue(index), 0.0) << index;
        EXPECT_FALSE(boolean->getValue(index)) << index;
        UTF8String out("untouched");
        string->getValue(out, index);
        // A string read outside the values does not clear the caller's string, unlike the number
        // and boolean reads, which return a default.
        EXPECT_EQ(out, "untouched") << index;
    }
    UTF8String out("untouched");
    // Index 0 is outside the values as well when the property is empty.
    empty->getValue(out, 0);
    EXPECT_EQ(out, "untouched");
    EXPECT_EQ(node.createNumberPropertyArray("en", "user")->getValue(0), 0.0);
    EXPECT_FALSE(node.createBooleanPropertyArray("eb", "user")->getValue(0));
}

TEST(Property, KindsIdentifiersAndSections) {
    DesignTreeFolderNode node("n");
    struct Case {
        Property* property;
        Property::PropertyType staticType;
        // The plain number pins the numeric value of each enumerator, 0 for string to 3 for null,
        // so reordering the enum would fail here.
        int expectedType;
        int size;
        const char* id;
        const char* section;
    };
    // The array forms start with size 0, while a null property counts as size 1. The rows also
    // cover an empty identifier and section, a non-ASCII identifier and a section with a space,
    // all of which must come back unchanged.
    const Case cases[] = {
        {node.createStringPropertyArray("", ""), StringProperty::getType(), 0, 0, "", ""},
        {node.createNumberPropertyArray("größe", "user"), NumberProperty::getType(), 1, 0, "größe", "user"},
        {node.createBooleanPropertyArray("b", Property::sHidden), BooleanProperty::getType(), 2, 0, "b",
         "hidden"},
        {node.createNullProperty("nothing", "x y"), NullProperty::getType(), 3, 1, "nothing", "x y"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.property->getType(), c.staticType) << c.id;
        EXPECT_EQ(static_cast<int>(c.property->getType()), c.expectedType) << c.id;
        EXPECT_EQ(c.property->size(), c.size) << c.id;
        // Filled beforehand so that the first row proves something: its empty identifier and
        // section must overwrite "stale".
        UTF8String id("stale"), section("stale");
        c.property->getID(id);
        c.property->getSection(section);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(section, c.section);
    }
    // The static getType of a kind, called through a pointer to that kind, agrees with the stored kind.
    NumberProperty* number = node.createNumberProperty("n", 1, "user");
    BooleanProperty* boolean = node.createBooleanProperty("b2", true, "user");
    StringProperty* string = node.createStringProperty("s", "v", "user");
    NullProperty* null = node.createNullProperty("z", "user");
    // The cast to `Property` is needed to reach the stored kind, because the static `getType` of
    // `NumberProperty` hides the one in the base class.
    EXPECT_EQ(number->getType(), static_cast<const Property*>(number)->getType());
    EXPECT_EQ(boolean->getType(), static_cast<const Property*>(boolean)->getType());
    EXPECT_EQ(string->getType(), static_cast<const Property*>(string)->getType());
    EXPECT_EQ(null->getType(), static_cast<const Property*>(null)->getType());
    // Compares the characters, as `EXPECT_EQ` on C strings would compare only the pointers.
    EXPECT_STREQ(Property::sInternal, "internal");
    EXPECT_STREQ(Property::sHidden, "hidden");
}

TEST(Property, StringValuesAreCopies) {
    DesignTreeFolderNode node("n");
    UTF8String value("before");
    StringProperty* p = node.createStringPropertyArray("s", "user");
    p->addValue(value);
    // Changes the caller's string after it was added. A property that referred to it would now
    // read "after".
    value = "after";
    UTF8String out;
    p->getValue(out, 0);
    EXPECT_EQ(out, "before");
}
