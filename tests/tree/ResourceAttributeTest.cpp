// SPDX-License-Identifier: MIT
#include "tree/AttributeTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tavrel_tree_test;
using tavrel_test::text;

// Checks how resource and geometry nodes turn paths into stored strings and stored numbers into
// ints or doubles. The path tests call a setter and read the result back through the getter. The
// number tests place doubles in the tree, by hand or from JSON, and expect a getter to truncate
// what fits, or to answer false and leave its arguments as they were. For that reason the output
// variables start with values that no expected answer has.
TEST(ResourceAttributes, BubbleURNExamples) {
    struct Case {
        const char* path;
        const char* stored;
    };
    // Backslashes become slashes. In the longer rows one leading dot goes and a slash is put in
    // where none is left in front: "../scene.bin" turns into "./scene.bin" and then
    // "$file$/./scene.bin", while "./output/scene.bin" already has its slash. The rows "./" and
    // "." keep their dot.
    const Case cases[] = {
        {"output/3d/scene.bin", "$file$/output/3d/scene.bin"},
        {"output\\3d\\scene.bin", "$file$/output/3d/scene.bin"},
        {"./output/scene.bin", "$file$/output/scene.bin"},
        {".\\output\\scene.bin", "$file$/output/scene.bin"},
        {"/output/scene.bin", "$file$/output/scene.bin"},
        {"../scene.bin", "$file$/./scene.bin"},
        {".cache/scene.bin", "$file$/cache/scene.bin"},
        {"./", "$file$/./"},
        {".", "$file$/."},
        {"", "$file$/"},
    };
    for (const Case& c : cases) {
        DesignTreeResourceNode resource;
        resource.setBubbleURN(c.path);
        UTF8String urn;
        ASSERT_TRUE(resource.getURN(urn)) << c.path;
        EXPECT_EQ(text(urn), c.stored) << c.path;
    }
}

TEST(ResourceAttributes, BubbleURNAndURNShareOneAttribute) {
    DesignTreeResourceNode resource;
    resource.setBubbleURN("a/b.bin");
    // The count is taken after the first setter, so an equal count later means that the other
    // setter overwrote the same property and added none.
    const int count = resource.numberOfProperties();
    resource.setURN("urn:plain\\path");
    EXPECT_EQ(resource.numberOfProperties(), count);
    UTF8String urn;
    ASSERT_TRUE(resource.getURN(urn));
    // setURN turns the backslash but puts no "$file$/" in front; that prefix comes with
    // setBubbleURN.
    EXPECT_EQ(urn, "urn:plain/path");
    resource.setBubbleURN("c.bin");
    EXPECT_EQ(resource.numberOfProperties(), count);
    ASSERT_TRUE(resource.getURN(urn));
    EXPECT_EQ(urn, "$file$/c.bin");
}

// Stored numbers that no int can hold make the integer getters answer false; converting them would be
// undefined behaviour. Such numbers come from documents or from a caller's own number property.
TEST(ResourceAttributes, IntegerGettersRefuseNumbersOutsideInt) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double stored;
        bool answers;
        int expected;
    };
    // Conversion to int cuts off the fraction, so the limits lie beyond INT_MAX and INT_MIN:
    // 2147483647.9 still gives 2147483647 and -2147483648.9 gives -2147483648, while the next
    // whole numbers outward are refused.
    const Case cases[] = {
        {nan, false, 0},
        {inf, false, 0},
        {-inf, false, 0},
        {3e10, false, 0},
        {-3e10, false, 0},
        {2147483648.0, false, 0},
        {-2147483649.0, false, 0},
        {2147483647.9, true, INT_MAX},
        {-2147483648.9, true, INT_MIN},
        {2.9, true, 2},
        {-2.9, true, -2},
        {-0.5, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(number(c.stored));
        DesignTreeResourceNode resource;
        resource.createNumberProperty("order", c.stored, "user");
        resource.createNumberProperty("size", c.stored, Property::sInternal);
        // No row expects -1, so a -1 afterwards proves that the getter did not write.
        int order = -1, size = -1;
        EXPECT_EQ(resource.getOrder(order), c.answers);
        EXPECT_EQ(order, c.answers ? c.expected : -1);
        EXPECT_EQ(resource.getFileSize(size), c.answers);
        EXPECT_EQ(size, c.answers ? c.expected : -1);

        // Either position of the pair spoils it, and then neither argument is written.
        for (int bad = 0; bad < 2; ++bad) {
            DesignTreeResourceNode pair;
            NumberProperty* resolution = pair.createNumberPropertyArray("resolution", Property::sInternal);
            // The other position holds 7, which fits, so a refusal can come from the tested number
            // alone.
            resolution->addValue(bad == 0 ? c.stored : 7);
            resolution->addValue(bad == 1 ? c.stored : 7);
            int v0 = -1, v1 = -1;
            EXPECT_EQ(pair.getFileResolution(v0, v1), c.answers) << "position " << bad;
            if (c.answers) {
                EXPECT_EQ(bad == 0 ? v0 : v1, c.expected);
                EXPECT_EQ(bad == 0 ? v1 : v0, 7);
            } else {
                EXPECT_EQ(v0, -1);
                EXPECT_EQ(v1, -1);
            }
        }
    }
}

TEST(ResourceAttributes, ValuesReadFromADocument) {
    const std::string json = R"({"type":"design","order":3e10,"status":[],"children":[)"
                             R"({"type":"resource","order":2.9,"size":12345,"resolution":[1]},)"
                             R"({"type":"resource","order":-2.9,"resolution":[1,2,3]},)"
                             R"({"type":"resource","resolution":[1024.7,-768.2]},)"
                             R"({"type":"view","role":"2d","viewbox":[1,2,3]},)"
                             R"({"type":"view","role":"2d","viewbox":[1,2,3,4,5]},)"
                             R"({"type":"view","role":"2d","viewbox":[0.5,-1.25,210.75,297]}]})";
    const auto document = readDocument(json);
    int order = -1;
    // The root's order is 3e10, beyond int.
    EXPECT_FALSE(document->getOrder(order));
    EXPECT_EQ(order, -1);
    UTF8String status("untouched"); // an empty array gives a string property without values
    EXPECT_FALSE(document->getStatus(status));
    EXPECT_EQ(status, "untouched");
    ASSERT_EQ(document->numberOfChildren(), 6);

    // The cast is unchecked, so the index must belong to a resource, here 0 to 2.
    auto resource = [&](int i) { return static_cast<DesignTreeResourceNode*>(document->getChild(i)); };
    ASSERT_EQ(resource(0)->getType(), DesignTreeNode::Resource);
    int size = 0, v0 = -1, v1 = -1;
    ASSERT_TRUE(resource(0)->getOrder(order));
    EXPECT_EQ(order, 2);
    ASSERT_TRUE(resource(0)->getFileSize(size));
    EXPECT_EQ(size, 12345);
    // A resolution needs exactly two values: [1] is refused here and [1,2,3] below.
    EXPECT_FALSE(resource(0)->getFileResolution(v0, v1));
    ASSERT_TRUE(resource(1)->getOrder(order));
    EXPECT_EQ(order, -2);
    EXPECT_FALSE(resource(1)->getFileResolution(v0, v1));
    EXPECT_EQ(v0, -1);
    EXPECT_EQ(v1, -1);
    ASSERT_TRUE(resource(2)->getFileResolution(v0, v1));
    // The fraction is cut toward zero on both sides of it: 1024.7 gives 1024 and -768.2 gives
    // -768, not -769.
    EXPECT_EQ(v0, 1024);
    EXPECT_EQ(v1, -768);

    // Children 3 to 5 are the 2d views, again cast without a check.
    auto view = [&](int i) { return static_cast<DesignTreeView2dNode*>(document->getChild(i)); };
    ASSERT_EQ(view(3)->getType(), DesignTreeNode::View2d);
    double b[4] = {-9, -9, -9, -9};
    // A view box needs exactly four values, so the lists of three and five are refused and b keeps
    // its -9.
    EXPECT_FALSE(view(3)->getViewBox(b[0], b[1], b[2], b[3]));
    EXPECT_FALSE(view(4)->getViewBox(b[0], b[1], b[2], b[3]));
    EXPECT_EQ(b[0], -9);
    ASSERT_TRUE(view(5)->getViewBox(b[0], b[1], b[2], b[3]));
    // These four numbers are exact in binary, so comparing with == is sound.
    EXPECT_EQ(b[0], 0.5);
    EXPECT_EQ(b[1], -1.25);
    EXPECT_EQ(b[2], 210.75);
    EXPECT_EQ(b[3], 297);
}

TEST(GeometryAttributes, IntermediateFileOnlyTurnsBackslashes) {
    // Unlike a bubble URN, the path keeps its leading dot and gets no prefix. An empty path counts
    // as a stored value too: the getter answers true with an empty string.
    const char* paths[][2] = {{".\\out\\a.f2d", "./out/a.f2d"},
                              {"./a", "./a"},
                              {"a", "a"},
                              {"\\\\server\\x", "//server/x"},
                              {"", ""}};
    for (const auto& p : paths) {
        DesignTreeGeometry3dNode g("g");
        g.setIntermediateFile(p[0]);
        UTF8String stored;
        ASSERT_TRUE(g.getIntermediateFile(stored)) << p[0];
        EXPECT_EQ(text(stored), p[1]);
    }
}
