// SPDX-License-Identifier: MIT
#include "tree/AttributeTable.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tavrel_tree_test;
using tavrel_test::text;
using veltrane::tessary::core::math::Point3;
using veltrane::tessary::core::math::UnitVector3;
using veltrane::tessary::package::ICameraDefinition;
using veltrane::tessary::package::Package;

namespace {

// A camera with plain values; getCamera's calls are written down as text.
class Camera : public ICameraDefinition {
public:
    // The numbers differ from field to field, so two swapped values would show up in the text.
    // 0.5, 45 and -7.25 have exact binary forms, so they print as short decimals with no float
    // noise.
    Point3<float> first{1, 2, 3}, second{4, 5, 6};
    UnitVector3<float> unit{0, 0, 1};
    float s1 = 0.5f, s2 = 45, s3 = -7.25f;
    int integer = -3;
    // The setters append here and leave the fields alone, so what getCamera delivers, and in which
    // order, can be read only from this string. The getters go on returning the defaults above.
    std::string log;

    void setFirstPoint(const Point3<float>& p) override { log += "p1 " + triple(p.x, p.y, p.z); }
    const Point3<float>& getFirstPoint() const override { return first; }
    const Point3<float>& getSecondPoint() const override { return second; }
    void setSecondPoint(const Point3<float>& p) override { log += "p2 " + triple(p.x, p.y, p.z); }
    void setUnitVector(const UnitVector3<float>& v) override { log += "u " + triple(v.x, v.y, v.z); }
    const UnitVector3<float>& getUnitVector() const override { return unit; }
    void setFirstScalar(float v) override { log += "s1 " + number(v) + ";"; }
    float getFirstScalar() const override { return s1; }
    void setSecondScalar(float v) override { log += "s2 " + number(v) + ";"; }
    float getSecondScalar() const override { return s2; }
    void setInteger(int v) override { log += "i " + std::to_string(v) + ";"; }
    int getInteger() const override { return integer; }
    void setThirdScalar(float v) override { log += "s3 " + number(v) + ";"; }
    float getThirdScalar() const override { return s3; }

private:
    // Puts a point or vector into the log as one entry closed by a semicolon: (1, 2, 3) becomes "1
    // 2 3;".
    static std::string triple(float x, float y, float z) {
        return number(x) + " " + number(y) + " " + number(z) + ";";
    }
};

// Every property (identifier, section, kind, values) and message of a subtree, as text.
void describe(const DesignTreeNode& node, std::ostringstream& out, int depth = 0) {
    // One space per level goes in front of the line. A node that comes back as a sibling instead
    // of a child therefore gives different text, even with the same properties.
    out << std::string(depth, ' ') << "node " << node.getType() << "\n";
    for (int i = 0; i < node.numberOfProperties(); ++i) {
        const Property* p = node.getProperty(i);
        UTF8String id, section;
        p->getID(id);
        p->getSection(section);
        out << std::string(depth, ' ') << text(section) << "." << text(id) << " kind " << p->getType() << ":";
        // A Null property is written with its section, identifier and kind but no values. For the
        // other kinds the type picks the subclass to cast to, so the check has to come before each
        // cast.
        for (int v = 0; v < p->size() && p->getType() != Property::Null; ++v) {
            if (p->getType() == Property::Number)
                out << " " << number(static_cast<const NumberProperty*>(p)->getValue(v));
            if (p->getType() == Property::Boolean)
                out << " " << static_cast<const BooleanProperty*>(p)->getValue(v);
            if (p->getType() == Property::String) {
                UTF8String s;
                static_cast<const StringProperty*>(p)->getValue(s, v);
                out << " '" << text(s) << "'";
            }
        }
        out << "\n";
    }
    // Type, text, code and both arguments are joined with bars, so an empty argument still shows
    // as an empty slot and cannot pass for a missing one.
    for (int i = 0; i < node.numberOfMessages(); ++i) {
        DesignTreeNode::MessageType type;
        UTF8String t, c, a1, a2;
        node.getMessage(i, type, t, c, a1, a2);
        out << std::string(depth, ' ') << "message " << type << " " << text(t) << "|" << text(c) << "|"
            << text(a1) << "|" << text(a2) << "\n";
    }
    // Children are visited in index order, one level deeper each time, so two trees with the same
    // nodes in another order do not compare equal.
    for (int i = 0; i < node.numberOfChildren(); ++i) describe(*node.getChild(i), out, depth + 1);
}

// Collects the recursive overload's output in one string, so that two whole trees can be compared
// with a single EXPECT_EQ and gtest can print the difference.
std::string describe(const DesignTreeNode& node) {
    std::ostringstream out;
    describe(node, out);
    return out.str();
}

} // namespace

// Builds one tree holding a node for each table row plus a camera view, a model and a thumbnail
// resource, then checks it three ways: by searching the JSON text, by comparing the reread tree
// and its second writing with the first, and by calling the getters on the reread tree.
TEST(AttributeRoundTrip, EveryAttributeSurvivesTheDesignDocument) {
    const std::vector<Attribute> table = attributeTable();
    Tavrel original("House", "never-written.json");
    original.setStatus("root status");
    original.setProgress("10/20");
    original.setChannel("nightly");
    // The lowest int is the edge case for writing and parsing a signed number; it must appear as
    // -2147483648 and come back unchanged.
    original.setOrder(INT_MIN);
    original.setUseAsDefault(false);
    original.createBooleanProperty("hasThumbnail", true, Property::sInternal);
    original.addMessage(DesignTreeNode::Warning, "Texture not found", "W12", "brick.png", "");

    // Each row gets a child of its own, so no two rows write to the same node. The getter loop
    // further down pairs child i with table[i], so no other child may be added to the root before
    // this line.
    for (const Attribute& a : table) a.set(*a.create(original), 1);
    // Taken before the three special nodes are added, which puts the view at this index, the model
    // at the next and the thumbnail resource at the one after.
    const int tableChildren = original.numberOfChildren();

    auto* view = original.createView3dNode("camera view");
    Camera camera;
    view->setCamera(camera);
    auto* geometry = original.createGeometry3dNode("model");
    Package package("viewables/model.qel");
    // The resource made here is expected to take only the file name from the package path and put
    // the given folder before it: "viewables/model.qel" with "out\" gives "$file$/out/model.qel".
    geometry->addZarnResources(package, "out\\");
    auto* bubble = original.createResourceNode();
    // Unlike the plain URN in the table, which keeps a leading "./", this one is expected to lose
    // its ".\" and gain the "$file$/" prefix: "$file$/thumbs/t.png".
    bubble->setBubbleURN(".\\thumbs\\t.png");
    bubble->setGUID("not-a-guid");

    UTF8String json;
    ASSERT_TRUE(original.toJSON(json));
    const std::string written = text(json);

    // The keys and value forms as they stand in the text.
    std::vector<std::string> members;
    for (const Attribute& a : table) members.push_back(a.member1);
    for (const char* m :
         {R"("status":"root status")", R"("progress":"10/20")", R"("order":-2147483648)",
          R"("useAsDefault":false)", R"("hasThumbnail":true)",
          R"("camera":[1,2,3,4,5,6,0,0,1,0.5,45,-7.25,-3])",
          R"("urn":"$file$/out/model.qel","role":"graphics","mime":"application/veltrane-qel")",
          R"("guid":"not-a-guid","urn":"$file$/thumbs/t.png")"}) {
        members.push_back(m);
    }
    // The search covers the whole document, so a member such as "status":"pending", which six
    // nodes carry, needs just one hit. The loop over the children below ties values to their
    // nodes.
    for (const std::string& m : members) EXPECT_NE(written.find(m), std::string::npos) << m;

    const auto read = readDocument(written);
    // Compares structure, property sections and kinds, and messages, which the getters below do
    // not look at.
    EXPECT_EQ(describe(*read), describe(original));
    UTF8String again;
    ASSERT_TRUE(read->toJSON(again));
    // Writing the reread tree must give the same text character for character, so member order and
    // number forms have to hold as well as the values.
    EXPECT_EQ(text(again), written);

    // And every getter answers on the read tree as on the built one.
    ASSERT_EQ(read->numberOfChildren(), original.numberOfChildren());
    for (int i = 0; i < tableChildren; ++i) {
        const Attribute& a = table[i];
        SCOPED_TRACE(a.name);
        const DesignTreeNode* child = read->getChild(i);
        // The row's getter casts the child to its own node class without a check, so a wrong type
        // has to stop the test before a.get runs.
        ASSERT_EQ(child->getType(), original.getChild(i)->getType());
        const Read r = a.get(*child);
        EXPECT_TRUE(r.answered);
        EXPECT_EQ(r.value, a.read1);
    }
    UTF8String s;
    // Both start values differ from what is expected first, so INT_MIN and false can come only
    // from the getters. The flag is then false when getHasThumbnail has to turn it to true.
    int order = 0;
    bool flag = true;
    EXPECT_TRUE(read->getStatus(s));
    EXPECT_EQ(s, "root status");
    EXPECT_TRUE(read->getProgress(s));
    EXPECT_EQ(s, "10/20");
    EXPECT_TRUE(read->getChannel(s));
    EXPECT_EQ(s, "nightly");
    EXPECT_TRUE(read->getOrder(order));
    EXPECT_EQ(order, INT_MIN);
    EXPECT_TRUE(read->getUseAsDefault(flag));
    EXPECT_FALSE(flag);
    EXPECT_TRUE(read->getHasThumbnail(flag));
    EXPECT_TRUE(flag);
    read->getName(s);
    EXPECT_EQ(s, "House");

    auto* readView = static_cast<DesignTreeView3dNode*>(read->getChild(tableChildren));
    // static_cast checks nothing at run time, so the type is asserted before the camera is asked
    // for.
    ASSERT_EQ(readView->getType(), DesignTreeNode::View3d);
    Camera restored;
    ASSERT_TRUE(readView->getCamera(restored));
    // The full string shows that each setter ran once and in the order of the JSON array: two
    // points, the unit vector, three scalars, the integer.
    EXPECT_EQ(restored.log, "p1 1 2 3;p2 4 5 6;u 0 0 1;s1 0.5;s2 45;s3 -7.25;i -3;");

    const DesignTreeNode* readGeometry = read->getChild(tableChildren + 1);
    // The model node itself got no other children, so the package must have added exactly one. The
    // assertion also guards the getChild(0) that follows.
    ASSERT_EQ(readGeometry->numberOfChildren(), 1);
    auto* zarn = static_cast<DesignTreeResourceNode*>(readGeometry->getChild(0));
    ASSERT_EQ(zarn->getType(), DesignTreeNode::Resource);
    EXPECT_TRUE(zarn->getURN(s));
    EXPECT_EQ(s, "$file$/out/model.qel");
    EXPECT_TRUE(zarn->getRole(s));
    EXPECT_EQ(s, "graphics");
    EXPECT_TRUE(zarn->getMIMEType(s));
    EXPECT_EQ(s, "application/veltrane-qel");

    // Third of the nodes added after the table rows, hence the offset of two.
    auto* readBubble = static_cast<DesignTreeResourceNode*>(read->getChild(tableChildren + 2));
    readBubble->getGUID(s);
    EXPECT_EQ(s, "not-a-guid");
    EXPECT_TRUE(readBubble->getURN(s));
    EXPECT_EQ(s, "$file$/thumbs/t.png");
}
