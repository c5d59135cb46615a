// SPDX-License-Identifier: MIT
// The resource's 64-bit file size and the ready-made CameraDefinition.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace tavrel_test;
using veltrane::tessary::core::math::Point3;
using veltrane::tessary::core::math::UnitVector3;
using veltrane::tessary::core::string::UTF8String;
using veltrane::tessary::tavrel::CameraDefinition;
using veltrane::tessary::tavrel::DesignTreeResourceNode;
using veltrane::tessary::tavrel::DesignTreeView3dNode;
using veltrane::tessary::tavrel::Property;
using veltrane::tessary::tavrel::Tavrel;

// Covers two value types on their own: a resource's file size as a 64-bit number, and a
// CameraDefinition that is filled, copied and passed through a 3d view. The size tests write
// through one form and read through the other, go through JSON and back, and try the edges of the
// 64-bit range. The output variables hold a known value beforehand, which a refused read must
// leave alone.
TEST(FileSize64, SizesPastTwoGiBReadAndWriteTheSameNumber) {
    Tavrel doc(UTF8String("{}"));
    DesignTreeResourceNode* resource = doc.createResourceNode();
    // The number is above INT_MAX (2147483647) but far below 2^53, so a double holds it exactly.
    const std::int64_t big = 5'000'000'123;
    resource->setFileSize64(big);
    std::int64_t size = 0;
    ASSERT_TRUE(resource->getFileSize64(size));
    EXPECT_EQ(size, big);
    int small = 7;
    EXPECT_FALSE(resource->getFileSize(small)) << "the int form still answers false beyond its range";
    EXPECT_EQ(small, 7);

    UTF8String json;
    ASSERT_TRUE(doc.toJSON(json));
    // The digits must be written out in full; an exponent form or a rounded number would not
    // match.
    EXPECT_NE(text(json).find(R"("size":5000000123)"), std::string::npos);
    Tavrel read(json);
    ASSERT_TRUE(read.openForRead());
    auto* back = static_cast<DesignTreeResourceNode*>(read.getChild(0));
    ASSERT_TRUE(back->getFileSize64(size));
    EXPECT_EQ(size, big);

    resource->setFileSize(42); // both forms share one stored number
    ASSERT_TRUE(resource->getFileSize64(size));
    EXPECT_EQ(size, 42);
}

TEST(FileSize64, NumbersOutsideTheRangeAnswerFalse) {
    // A double can hold -2^63, the smallest int64, but not the largest, 2^63 - 1, which rounds up
    // to 2^63. The upper bound must therefore exclude 9223372036854775808.0. Fractions are cut
    // toward zero, so -1.9 gives -1.
    const struct {
        double stored;
        bool answers;
        std::int64_t value;
    } cases[] = {
        {-9223372036854775808.0, true, std::numeric_limits<std::int64_t>::min()},
        {9223372036854775808.0, false, 0},
        {std::nan(""), false, 0},
        {-1.9, true, -1},
        {std::numeric_limits<double>::infinity(), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        DesignTreeResourceNode resource;
        resource.createNumberProperty("size", c.stored, Property::sInternal);
        std::int64_t size = 99;
        EXPECT_EQ(resource.getFileSize64(size), c.answers);
        EXPECT_EQ(size, c.answers ? c.value : 99);
    }
    DesignTreeResourceNode none;
    std::int64_t size = 99;
    EXPECT_FALSE(none.getFileSize64(size));
    // A missing size and a size stored as a string both answer false.
    none.createStringProperty("size", "big", Property::sInternal);
    EXPECT_FALSE(none.getFileSize64(size));
}

TEST(CameraDefinitionValue, CopiesAndRoundTripsThroughAView) {
    CameraDefinition camera;
    EXPECT_EQ(camera.unitVector.z, 1.0f);
    camera.firstPoint = Point3<float>(1, 2, 3);
    camera.secondPoint = Point3<float>(4, 5, 6);
    // The vector already has length one: 0.36 + 0.64 = 1.
    camera.setUnitVector(UnitVector3<float>(0, 0.6f, 0.8f));
    camera.firstScalar = 0.5f;
    camera.secondScalar = -2;
    camera.thirdScalar = 1e6f;
    camera.integer = -7;
    const CameraDefinition copy = camera;
    // Changing the source after the copy shows that the copy holds its own values.
    camera.integer = 0;
    EXPECT_EQ(copy.getInteger(), -7);

    DesignTreeView3dNode view("V");
    view.setCamera(copy);
    CameraDefinition back;
    ASSERT_TRUE(view.getCamera(back));
    // The comparisons are exact, so storing in the view must not round any of these floats.
    EXPECT_EQ(back.getFirstPoint().z, 3.0f);
    EXPECT_EQ(back.getSecondPoint().x, 4.0f);
    EXPECT_EQ(back.getUnitVector().y, 0.6f);
    EXPECT_EQ(back.getFirstScalar(), 0.5f);
    EXPECT_EQ(back.getSecondScalar(), -2.0f);
    EXPECT_EQ(back.getThirdScalar(), 1e6f);
    EXPECT_EQ(back.getInteger(), -7);
}
