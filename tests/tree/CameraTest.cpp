// SPDX-License-Identifier: MIT
#include "tree/AttributeTable.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>

using namespace tavrel_tree_test;
using veltrane::tessary::core::math::Point3;
using veltrane::tessary::core::math::UnitVector3;
using veltrane::tessary::package::ICameraDefinition;

namespace {

// A camera that answers fixed values and writes down every call it receives, with its argument.
class RecordingCamera : public ICameraDefinition {
public:
    // All thirteen values differ, so two swapped slots cannot compare equal. The point and vector
    // getters return references to these members, so the camera must outlive what it hands out.
    Point3<float> first{0.1f, -2.5f, 3.0f};
    Point3<float> second{4.25f, 5.0f, -6.75f};
    UnitVector3<float> unit{0.0f, 0.6f, 0.8f};
    float scalar1 = 45.5f, scalar2 = 0.01f, scalar3 = -1000.125f;
    int integer = -42;
    // Mutable because the const getters log here too; one list for getters and setters keeps their
    // relative order visible.
    mutable std::vector<std::string> calls;

    // The setters log their argument and store nothing, so a restored camera is judged by `calls`,
    // not by its fields, which keep their initial values.
    void setFirstPoint(const Point3<float>& p) override { record("setFirstPoint", p.x, p.y, p.z); }
    const Point3<float>& getFirstPoint() const override { return recorded("getFirstPoint", first); }
    const Point3<float>& getSecondPoint() const override { return recorded("getSecondPoint", second); }
    void setSecondPoint(const Point3<float>& p) override { record("setSecondPoint", p.x, p.y, p.z); }
    void setUnitVector(const UnitVector3<float>& v) override { record("setUnitVector", v.x, v.y, v.z); }
    const UnitVector3<float>& getUnitVector() const override { return recorded("getUnitVector", unit); }
    void setFirstScalar(float v) override { record("setFirstScalar", v); }
    float getFirstScalar() const override { return recorded("getFirstScalar", scalar1); }
    void setSecondScalar(float v) override { record("setSecondScalar", v); }
    float getSecondScalar() const override { return recorded("getSecondScalar", scalar2); }
    void setInteger(int v) override { record("setInteger", v); }
    int getInteger() const override { return recorded("getInteger", integer); }
    void setThirdScalar(float v) override { record("setThirdScalar", v); }
    float getThirdScalar() const override { return recorded("getThirdScalar", scalar3); }

    // The calls a getCamera should make to restore this camera's values.
    std::vector<std::string> expectedRestore() const {
        // Serves only as a recorder: the values come from this object, including fields a test has
        // changed. Going through `record` gives the text the same formatting as the real setter
        // calls. The third scalar comes before the integer, although the overrides above are
        // declared the other way round.
        RecordingCamera copy;
        copy.record("setFirstPoint", first.x, first.y, first.z);
        copy.record("setSecondPoint", second.x, second.y, second.z);
        copy.record("setUnitVector", unit.x, unit.y, unit.z);
        copy.record("setFirstScalar", scalar1);
        copy.record("setSecondScalar", scalar2);
        copy.record("setThirdScalar", scalar3);
        copy.record("setInteger", integer);
        return copy.calls;
    }

    std::vector<double> expectedNumbers() const {
        // Slots 0-2 hold the first point, 3-5 the second, 6-8 the unit vector, 9-11 the scalars
        // and 12 the integer. Widening float to double is exact, so tests may compare with ==;
        // 0.1f is expected as its own double value, not as 0.1. The integer needs the cast because
        // int to double is a narrowing conversion inside braces.
        return {first.x,
                first.y,
                first.z,
                second.x,
                second.y,
                second.z,
                unit.x,
                unit.y,
                unit.z,
                scalar1,
                scalar2,
                scalar3,
                static_cast<double>(integer)};
    }

private:
    // The fold writes a space and the formatted value for each argument, left to right, so
    // setFirstPoint(1, 2, 3) is logged as "setFirstPoint 1 2 3".
    template <typename... T> void record(const char* name, T... values) const {
        std::ostringstream out;
        out << name;
        ((out << ' ' << number(static_cast<double>(values))), ...);
        calls.push_back(out.str());
    }
    // Logs the bare name and passes the same reference through. Pass members only: the point and
    // vector getters return this reference, and one to a temporary would dangle.
    template <typename T> const T& recorded(const char* name, const T& value) const {
        calls.push_back(name);
        return value;
    }
};

std::vector<double> valuesOf(const NumberProperty& p) {
    std::vector<double> values;
    for (int i = 0; i < p.size(); ++i) values.push_back(p.getValue(i));
    return values;
}

// The getter calls expected from one setCamera: each getter once, in the order of the stored
// slots.
const std::vector<std::string> readOrder = {"getFirstPoint",  "getSecondPoint",  "getUnitVector",
                                            "getFirstScalar", "getSecondScalar", "getThirdScalar",
                                            "getInteger"};

} // namespace

// Without a stored camera the call must return false before it reaches any setter.
TEST(Camera, ANewViewHasNone) {
    DesignTreeView3dNode view("v");
    RecordingCamera camera;
    EXPECT_FALSE(view.getCamera(camera));
    EXPECT_TRUE(camera.calls.empty());
}

TEST(Camera, StoredInTableOrderAndGivenBackInSlotOrder) {
    DesignTreeView3dNode view("v");
    RecordingCamera source;
    view.setCamera(source);
    EXPECT_EQ(source.calls, readOrder);

    // The camera is the fifth property, at index 4, behind the four the view has without it.
    ASSERT_EQ(view.numberOfProperties(), 5);
    Property* stored = view.getProperty(4);
    UTF8String id, section;
    stored->getID(id);
    stored->getSection(section);
    EXPECT_EQ(id, "camera");
    EXPECT_EQ(section, "internal");
    // Must be an ASSERT: the static_cast below is valid only for a number property.
    ASSERT_EQ(stored->getType(), Property::Number);
    EXPECT_EQ(valuesOf(*static_cast<NumberProperty*>(stored)), source.expectedNumbers());

    RecordingCamera target;
    ASSERT_TRUE(view.getCamera(target));
    EXPECT_EQ(target.calls, source.expectedRestore());
}

TEST(Camera, ASecondSetAppendsAndTheFirstCameraStaysReadable) {
    DesignTreeView3dNode view("v");
    RecordingCamera one;
    RecordingCamera two;
    // Only the first point and the integer differ from `one`, which is enough to tell at both ends
    // of the thirteen numbers which camera was read.
    two.first = {7, 8, 9};
    two.integer = 5;
    view.setCamera(one);
    view.setCamera(two);
    EXPECT_EQ(two.calls, readOrder);
    ASSERT_EQ(view.numberOfProperties(), 5);
    auto* stored = static_cast<NumberProperty*>(view.getProperty(4));
    // Both cameras end up in one property as 26 numbers, and getCamera reads the first 13, so
    // `one` is what comes back.
    std::vector<double> both = one.expectedNumbers();
    const std::vector<double> second = two.expectedNumbers();
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(valuesOf(*stored), both);

    RecordingCamera target;
    ASSERT_TRUE(view.getCamera(target));
    EXPECT_EQ(target.calls, one.expectedRestore());
}

TEST(Camera, ReadFromADocumentNeedsThirteenNumbers) {
    struct Case {
        const char* numbers;
        bool answers;
        int integer;
    };
    // Twelve numbers are refused, thirteen suffice and a fourteenth is ignored. The last slot is
    // cut toward zero: 2.9 gives 2, and -2.9 gives -2 where rounding down would give -3.
    const Case cases[] = {
        {"1,2,3,4,5,6,0,0,1,7,8,9", false, 0},
        {"1,2,3,4,5,6,0,0,1,7,8,9,2.9", true, 2},
        {"1,2,3,4,5,6,0,0,1,7,8,9,-2.9", true, -2},
        {"1,2,3,4,5,6,0,0,1,7,8,9,2.9,100", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.numbers);
        const auto document = readDocument(std::string(R"({"type":"design","children":[{"type":"view",)") +
                                           R"("role":"3d","camera":[)" + c.numbers + "]}]})");
        // The child count and the node type are asserted around the cast, so a document read
        // differently stops the test before the view is used as a camera source.
        ASSERT_EQ(document->numberOfChildren(), 1);
        auto* view = static_cast<DesignTreeView3dNode*>(document->getChild(0));
        ASSERT_EQ(view->getType(), DesignTreeNode::View3d);
        RecordingCamera target;
        EXPECT_EQ(view->getCamera(target), c.answers);
        // A refused camera must leave the target wholly alone, not restored up to the missing
        // number.
        if (!c.answers) {
            EXPECT_TRUE(target.calls.empty());
            continue;
        }
        const std::vector<std::string> expected = {"setFirstPoint 1 2 3",
                                                   "setSecondPoint 4 5 6",
                                                   "setUnitVector 0 0 1",
                                                   "setFirstScalar 7",
                                                   "setSecondScalar 8",
                                                   "setThirdScalar 9",
                                                   "setInteger " + std::to_string(c.integer)};
        EXPECT_EQ(target.calls, expected);
    }
}

// Numbers a document or a caller may store that no int or float can take must not make getCamera
// undefined: the integer is truncated within range, clamped outside it and 0 for NaN.
TEST(Camera, ThirteenthNumberOutsideIntIsClamped) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double thirteenth;
        int integer;
    };
    // 2147483647.9 and -2147483648.9 lie outside the int range but truncate to its limits, while
    // 3e10 and the infinities have to be clamped. -0.9 becomes 0, not -1.
    const Case cases[] = {
        {nan, 0},
        {inf, INT_MAX},
        {-inf, INT_MIN},
        {3e10, INT_MAX},
        {-3e10, INT_MIN},
        {2147483647.9, INT_MAX},
        {-2147483648.9, INT_MIN},
        {2.9, 2},
        {-2.9, -2},
        {-0.9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(number(c.thirteenth));
        DesignTreeView3dNode view("v");
        // Stored in a user section, which getCamera reads as long as the view has no internal
        // camera.
        NumberProperty* camera = view.createNumberPropertyArray("camera", "user");
        // Slot 0 gets 1e300, too large for a float, so each case also checks an overflowing
        // coordinate beside the integer.
        for (int i = 0; i < 12; ++i) camera->addValue(i == 0 ? 1e300 : 1.0);
        camera->addValue(c.thirteenth);
        RecordingCamera target;
        ASSERT_TRUE(view.getCamera(target));
        // Stops the test before the indexing below could run past a shorter list.
        ASSERT_EQ(target.calls.size(), 7u);
        EXPECT_EQ(target.calls[0], "setFirstPoint inf 1 1"); // beyond float: the infinity of its sign
        EXPECT_EQ(target.calls[6], "setInteger " + std::to_string(c.integer));
    }
}

// Each stored number reaches the camera as the nearest float: just beyond FLT_MAX that is still FLT_MAX,
// and only from half a step above it on the infinity.
TEST(Camera, NumbersBecomeTheNearestFloat) {
    const double inf = std::numeric_limits<double>::infinity();
    // The last step of FLT_MAX is 2^104, so this is FLT_MAX + 2^103, exactly halfway to 2^128. The
    // tie goes to the even neighbour, which is 2^128 and hence infinity; the next double below
    // still rounds to FLT_MAX.
    const double overflow = 0x1.ffffffp127; // FLT_MAX plus half its last step
    struct Case {
        double stored;
        float expected;
    };
    // At the small end the limit is half the smallest subnormal, about 0.7e-45: 1e-46 lies below
    // it and becomes 0, while -1e-45 lies beyond it and becomes the smallest negative subnormal.
    const Case cases[] = {
        {0.1, 0.1f},
        {3.4028235e38, FLT_MAX}, // FLT_MAX as commonly printed, a little above it
        {-3.4028235e38, -FLT_MAX},
        {std::nextafter(overflow, 0.0), FLT_MAX},
        {overflow, std::numeric_limits<float>::infinity()},
        {-overflow, -std::numeric_limits<float>::infinity()},
        {1e39, std::numeric_limits<float>::infinity()},
        {-inf, -std::numeric_limits<float>::infinity()},
        {1e-46, 0.0f},
        {-1e-45, -1e-45f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(number(c.stored));
        DesignTreeView3dNode view("v");
        NumberProperty* camera = view.createNumberPropertyArray("camera", Property::sInternal);
        // Slot 2 is the z of the first point and slot 9 the first scalar, so the conversion is
        // checked both inside a point and on a lone float; the other slots hold 1.
        for (int i = 0; i < 13; ++i) camera->addValue(i == 2 || i == 9 ? c.stored : 1.0);
        RecordingCamera target;
        ASSERT_TRUE(view.getCamera(target));
        ASSERT_EQ(target.calls.size(), 7u);
        // The expected float is widened to double before formatting, just as `record` does with
        // the setter's argument, so equal floats give equal text.
        const std::string expected = number(static_cast<double>(c.expected));
        EXPECT_EQ(target.calls[0], "setFirstPoint 1 1 " + expected);
        EXPECT_EQ(target.calls[3], "setFirstScalar " + expected);
    }
}

// A user's "camera" is the user's: it hides no camera set later, and before that answers nothing (no
// numbers).
TEST(Camera, AUserStringUnderTheKeyIsNoCamera) {
    DesignTreeView3dNode view("v");
    view.createStringProperty("camera", "front", "user");
    RecordingCamera source, target;
    EXPECT_FALSE(view.getCamera(target));
    view.setCamera(source);
    EXPECT_EQ(source.calls, readOrder);
    // The user's string takes index 4 here, so the camera follows at index 5 with its own 13
    // numbers instead of reusing the property that has its key.
    ASSERT_EQ(view.numberOfProperties(), 6);
    EXPECT_EQ(view.getProperty(5)->getType(), Property::Number);
    EXPECT_EQ(view.getProperty(5)->size(), 13);
    EXPECT_TRUE(view.getCamera(target));
    EXPECT_FALSE(target.calls.empty());
}
