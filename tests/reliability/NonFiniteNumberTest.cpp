// SPDX-License-Identifier: MIT
// Numbers JSON cannot hold: cJSON prints NaN and the infinities as null, so a single such value comes back
// as a null property and one inside an array as 0. Finite extremes come back exactly.

#include "reliability/ReliabilitySupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

using namespace tavrel_test;
using tv::Property;
using tv::Tavrel;

namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The first property `id` of a node, or null.
const Property* find(const tv::DesignTreeNode& node, const char* id) {
    for (int i = 0; i < node.numberOfProperties(); ++i) {
        UTF8String pid;
        node.getProperty(i)->getID(pid);
        if (pid == id) return node.getProperty(i);
    }
    return nullptr;
}

TEST(NonFiniteNumbers, AreWrittenAsNullAndReadAsNullOrZero) {
    struct Case {
        const char* what;
        std::vector<double> values; // one value: a single-value property; else an array
        const char* written;        // the member written for "x"
        std::string readBack;       // describe() of what reading gives, after "section/"; empty: nothing
        const char* rewritten;      // the member the tree read then writes; null: none
    };
    auto b = [](double v) { return "|" + numberBits(v); };
    const std::vector<Case> cases = {
        {"NaN", {nan}, R"("x":null)", "x:3|", R"("x":null)"},
        {"infinity", {inf}, R"("x":null)", "x:3|", R"("x":null)"},
        {"minus infinity", {-inf}, R"("x":null)", "x:3|", R"("x":null)"},
        {"inside an array",
         {1, nan, inf, -inf, 2.5},
         R"("x":[1,null,null,null,2.5])",
         "x:1" + b(1) + b(0) + b(0) + b(0) + b(2.5),
         R"("x":[1,0,0,0,2.5])"},
        {"leading an array", {nan, 1}, R"("x":[null,1])", "", nullptr},
        {"finite values printed exactly",
         {1e300, -2.5, DBL_TRUE_MIN, -0.0},
         R"("x":[1e+300,-2.5,4.94065645841247e-324,-0])",
         "x:1" + b(1e300) + b(-2.5) + b(DBL_TRUE_MIN) + b(-0.0),
         R"("x":[1e+300,-2.5,4.94065645841247e-324,-0])"},
        // cJSON's own 15 digits would read back as infinity; the writer gives the exact text instead.
        {"the largest double",
         {DBL_MAX},
         R"("x":1.7976931348623157e+308)",
         "x:1" + b(DBL_MAX),
         R"("x":1.7976931348623157e+308)"},
    };
    for (const Case& c : cases) {
        for (const char* section : {Property::sInternal, "custom"}) {
            SCOPED_TRACE(std::string(c.what) + " in " + section);
            Tavrel doc("");
            tv::DesignTreeNode* node = doc.createFolderNode("F");
            if (c.values.size() == 1) {
                node->createNumberProperty("x", c.values[0], section);
            } else {
                tv::NumberProperty* p = node->createNumberPropertyArray("x", section);
                for (double v : c.values) p->addValue(v);
            }
            const std::string written = jsonOf(doc);
            EXPECT_NE(written.find(c.written), std::string::npos) << written;

            Tavrel read(bytes(written));
            ASSERT_TRUE(read.openForRead());
            const Property* x = find(*read.getChild(0), "x");
            const std::string again = jsonOf(read);
            if (c.readBack.empty()) {
                EXPECT_EQ(x, nullptr);
                EXPECT_EQ(again.find(R"("x":)"), std::string::npos) << again;
                continue;
            }
            ASSERT_NE(x, nullptr);
            EXPECT_EQ(describe(*x), std::string(section) + "/" + c.readBack);
            EXPECT_NE(again.find(c.rewritten), std::string::npos) << again;
        }
    }
}

} // namespace
