// SPDX-License-Identifier: MIT
// Reads the input as a design document and walks the whole tree through every public getter, so that
// whatever the reader stored is also read back by the accessors. Beyond the sanitizers, the walk aborts
// when an accessor breaks its own contract (an out-of-range index that answers, a value that cannot be).

#include <tavrel/Tavrel.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using namespace veltrane::tessary;
using namespace veltrane::tessary::tavrel;
using core::math::Point3;
using core::math::UnitVector3;

// Uses abort rather than assert, so the checks still fire in builds with NDEBUG, and the fuzzing
// engine records a broken contract as a crash with its input.
void require(bool condition) {
    if (!condition) std::abort();
}

// Indexes just outside every list, and the extremes of int.
const int outside[] = {-1, INT_MIN, INT_MAX};

// Plain in-memory target for getCamera: each setter stores its value and the matching getter
// returns it. The three scalars share one array, with first, second and third at indexes 0, 1 and
// 2; they and the integer start at zero, so reading one that was never set is defined.
class Camera : public package::ICameraDefinition {
public:
    void setFirstPoint(const Point3<float>& point) override { first = point; }
    const Point3<float>& getFirstPoint() const override { return first; }
    const Point3<float>& getSecondPoint() const override { return second; }
    void setSecondPoint(const Point3<float>& point) override { second = point; }
    void setUnitVector(const UnitVector3<float>& vector) override { direction = vector; }
    const UnitVector3<float>& getUnitVector() const override { return direction; }
    void setFirstScalar(float value) override { scalars[0] = value; }
    float getFirstScalar() const override { return scalars[0]; }
    void setSecondScalar(float value) override { scalars[1] = value; }
    float getSecondScalar() const override { return scalars[1]; }
    void setInteger(int value) override { integer = value; }
    int getInteger() const override { return integer; }
    void setThirdScalar(float value) override { scalars[2] = value; }
    float getThirdScalar() const override { return scalars[2]; }

private:
    Point3<float> first;
    Point3<float> second;
    UnitVector3<float> direction;
    float scalars[3] = {};
    int integer = 0;
};

// The kind from getType decides which subclass the property is cast to. The casts are unchecked,
// so a case must name exactly the class that belongs to its kind. Within a case, valid indexes are
// read first, then four indexes outside the range.
void walkProperty(const Property& property) {
    UTF8String text;
    property.getID(text);
    property.getSection(text);
    const int size = property.size();
    require(size >= 0);
    switch (property.getType()) {
    case Property::String: {
        const auto& strings = static_cast<const StringProperty&>(property);
        for (int i = 0; i < size; ++i) strings.getValue(text, i);
        // The size itself is the first index past the end. With size 3, the loop above reads 0 to
        // 2 and this one tries -1, 3 and both int extremes; with size 0, index 0 is already
        // outside.
        for (int i : {-1, size, INT_MIN, INT_MAX}) {
            // A fresh marker for each index shows that an out-of-range read leaves the caller's
            // string alone; a getter that cleared it or wrote to it would fail the comparison.
            UTF8String untouched("sentinel");
            strings.getValue(untouched, i);
            require(untouched == "sentinel");
        }
        break;
    }
    case Property::Number: {
        const auto& numbers = static_cast<const NumberProperty&>(property);
        // Volatile keeps the compiler from dropping the stores of values nobody uses.
        volatile double sink = 0;
        for (int i = 0; i < size; ++i) sink = numbers.getValue(i);
        (void)sink;
        // An out-of-range number must answer zero. A NaN would fail too, since it equals nothing.
        for (int i : {-1, size, INT_MIN, INT_MAX}) require(numbers.getValue(i) == 0.0);
        break;
    }
    case Property::Boolean: {
        const auto& booleans = static_cast<const BooleanProperty&>(property);
        volatile bool sink = false;
        for (int i = 0; i < size; ++i) sink = booleans.getValue(i);
        (void)sink;
        for (int i : {-1, size, INT_MIN, INT_MAX}) require(!booleans.getValue(i));
        break;
    }
    case Property::Null:
        // A null property carries no value to fetch, yet it counts as exactly one.
        require(size == 1);
        break;
    default:
        std::abort();
    }
}

// The attribute getters' results are ignored, because the calls themselves are the test here.
// Properties and messages are held to their counts: each index below the count must answer, and
// the count itself and the indexes in outside must not.
void walkCommon(const DesignTreeNode& node) {
    UTF8String text;
    node.getName(text);
    node.getGUID(text);
    node.getStatus(text);
    node.getProgress(text);
    node.getChannel(text);
    int order = 0;
    node.getOrder(order);
    bool flag = false;
    node.getHasThumbnail(flag);
    node.getUseAsDefault(flag);

    const int properties = node.numberOfProperties();
    require(properties >= 0);
    for (int i = 0; i < properties; ++i) {
        const Property* property = node.getProperty(i);
        require(property != nullptr);
        walkProperty(*property);
    }
    // The count varies by node, so this first index past the end can't be in the fixed list and is
    // checked apart.
    require(node.getProperty(properties) == nullptr);
    for (int i : outside) require(node.getProperty(i) == nullptr);

    const int messages = node.numberOfMessages();
    require(messages >= 0);
    DesignTreeNode::MessageType type = DesignTreeNode::Info;
    UTF8String code, argument1, argument2;
    for (int i = 0; i < messages; ++i) require(node.getMessage(i, type, text, code, argument1, argument2));
    require(!node.getMessage(messages, type, text, code, argument1, argument2));
    for (int i : outside) require(!node.getMessage(i, type, text, code, argument1, argument2));
}

// Calls the getters that only one kind of node has, again through unchecked casts chosen by
// getType. A new node kind needs its own case, or the default aborts on the first document that
// contains one.
void walkKind(const DesignTreeNode& node) {
    UTF8String text;
    double a = 0, b = 0, c = 0, d = 0;
    int first = 0, second = 0;
    switch (node.getType()) {
    case DesignTreeNode::Design:
        static_cast<const Tavrel&>(node).getURN(text);
        break;
    case DesignTreeNode::Folder:
        static_cast<const DesignTreeFolderNode&>(node).getRole(text);
        break;
    case DesignTreeNode::Resource: {
        const auto& resource = static_cast<const DesignTreeResourceNode&>(node);
        resource.getRole(text);
        resource.getID(text);
        resource.getURN(text);
        resource.getMIMEType(text);
        resource.getFileSize(first);
        resource.getFileResolution(first, second);
        break;
    }
    case DesignTreeNode::Geometry2d: {
        const auto& geometry = static_cast<const DesignTreeGeometry2dNode&>(node);
        geometry.getUnits(text);
        geometry.getIntermediateFile(text);
        geometry.getIntermediateID(text);
        geometry.getViewableID(text);
        geometry.getViewToModelTransform(a, b, c, d);
        break;
    }
    case DesignTreeNode::Geometry3d: {
        const auto& geometry = static_cast<const DesignTreeGeometry3dNode&>(node);
        geometry.getUnits(text);
        geometry.getIntermediateFile(text);
        geometry.getIntermediateID(text);
        geometry.getViewableID(text);
        break;
    }
    case DesignTreeNode::View2d:
        static_cast<const DesignTreeView2dNode&>(node).getViewBox(a, b, c, d);
        break;
    case DesignTreeNode::View3d: {
        const auto& view = static_cast<const DesignTreeView3dNode&>(node);
        view.getSetName(text);
        Camera camera;
        view.getCamera(camera);
        break;
    }
    default:
        std::abort();
    }
}

// Checks a node before its children, depth first, so recursion goes as deep as the tree. Only the
// outermost call passes true for root; a nested design node, or a root of another kind, aborts.
void walk(const DesignTreeNode& node, bool root) {
    // Only the document itself is a design node.
    require((node.getType() == DesignTreeNode::Design) == root);
    walkCommon(node);
    walkKind(node);
    const int children = node.numberOfChildren();
    require(children >= 0);
    for (int i = 0; i < children; ++i) {
        const DesignTreeNode* child = node.getChild(i);
        require(child != nullptr);
        walk(*child, false);
    }
    require(node.getChild(children) == nullptr);
    for (int i : outside) require(node.getChild(i) == nullptr);
}

} // namespace

// The size is passed along because the fuzzer's bytes have no terminating zero. Input the reader
// rejects ends the run normally; only a tree that was read is walked and then written.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Tavrel document(UTF8String(reinterpret_cast<const char*>(data), size));
    if (!document.openForRead()) return 0;
    walk(document, true);
    // A tree that was read from a document can always be written as one, unless a later "type" or "role"
    // member made a node that readers would drop: then the writer refuses, and says which node.
    UTF8String json;
    if (!document.toJSON(json)) {
        UTF8String message;
        // The error kind is tested first, then the message is fetched, so the text searched below
        // has been filled in.
        require(document.getError() == DocumentError::NodeDropped && document.getErrorMessage(message));
        // The searched text stops at the bracket, so any child index matches.
        require(std::strstr(message.value(), "readers would drop children[") != nullptr);
    }
    return 0;
}
