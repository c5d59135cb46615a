// SPDX-License-Identifier: MIT
// The C++ side of the Python module's tests: what the library itself says, for the tests to compare with
// what the module says.
//
//   tavrel-python-helper dump FILE    the tree of FILE as read by the library, one line per fact
//   tavrel-python-helper build OUT    saves the reference document (every kind, attribute and value form)
//   tavrel-python-helper nesting      cJSON's nesting limit

#include <tavrel/Tavrel.h>

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace veltrane::tessary::tavrel;
using veltrane::tessary::core::string::UTF8String;

namespace {

// Seventeen significant digits tell any two different doubles apart, so equal lines mean equal
// values: 0.1 prints as 0.10000000000000001 and 7 as 7. The longest finite result has 24
// characters, well within the buffer.
std::string number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Indents by two spaces per level. The text is passed as an argument, not as the format, so a
// message such as "Hatch %1 in %2" prints unchanged.
void line(int depth, const std::string& text) {
    std::printf("%s%s\n", std::string(static_cast<std::size_t>(depth) * 2, ' ').c_str(), text.c_str());
}

// Taking the value by reference lets callers write the getter and its output variable in one call:
// the getter has finished before the body reads the text. A present but empty value prints as
// nothing, an absent one as a dash.
std::string optionalText(bool present, const UTF8String& value) {
    return present ? value.toStdString() : "-";
}

// Joins the values with a bar, so the sizes array of the reference document gives "1|2.5"; a
// property without values gives an empty text. The type tag decides which cast is valid, so it
// must be checked before the property is used as its subclass.
std::string values(const Property& property) {
    std::string text;
    for (int i = 0; i < property.size(); ++i) {
        if (i > 0) text += "|";
        switch (property.getType()) {
        case Property::String: {
            UTF8String value;
            static_cast<const StringProperty&>(property).getValue(value, i);
            text += value.toStdString();
            break;
        }
        case Property::Number:
            text += number(static_cast<const NumberProperty&>(property).getValue(i));
            break;
        case Property::Boolean:
            text += static_cast<const BooleanProperty&>(property).getValue(i) ? "true" : "false";
            break;
        case Property::Null:
            text += "null";
            break;
        }
    }
    return text;
}

// The same lines as dump() in tests/python/treedump.py.
void dump(const DesignTreeNode& node, int depth) {
    // One scratch text serves several getters below. What an earlier getter left in it is not
    // printed, because optionalText() looks at the later getter's result first.
    UTF8String name, guid, text;
    node.getName(name);
    node.getGUID(guid);
    line(depth,
         "node " + std::to_string(node.getType()) + " " + name.toStdString() + " " + guid.toStdString());
    line(depth + 1, "status " + optionalText(node.getStatus(text), text));
    int order = 0;
    line(depth + 1, "order " + (node.getOrder(order) ? std::to_string(order) : "-"));
    // Adds the lines that only one kind of node has; the other kinds go on to the properties. The
    // order of the lines is part of the comparison with the Python dump, so a change here needs
    // the same change there.
    switch (node.getType()) {
    case DesignTreeNode::Resource: {
        const auto& resource = static_cast<const DesignTreeResourceNode&>(node);
        line(depth + 1, "urn " + optionalText(resource.getURN(text), text));
        std::int64_t size = 0;
        line(depth + 1, "size " + (resource.getFileSize64(size) ? std::to_string(size) : "-"));
        int width = 0, height = 0;
        line(depth + 1, "resolution " + (resource.getFileResolution(width, height)
                                             ? std::to_string(width) + "|" + std::to_string(height)
                                             : "-"));
        break;
    }
    case DesignTreeNode::Geometry2d:
        line(depth + 1,
             "units " +
                 optionalText(static_cast<const DesignTreeGeometry2dNode&>(node).getUnits(text), text));
        break;
    case DesignTreeNode::Geometry3d:
        line(depth + 1,
             "units " +
                 optionalText(static_cast<const DesignTreeGeometry3dNode&>(node).getUnits(text), text));
        break;
    case DesignTreeNode::View2d: {
        double box[4] = {};
        bool present =
            static_cast<const DesignTreeView2dNode&>(node).getViewBox(box[0], box[1], box[2], box[3]);
        line(depth + 1, "viewbox " + (present ? number(box[0]) + "|" + number(box[1]) + "|" + number(box[2]) +
                                                    "|" + number(box[3])
                                              : "-"));
        break;
    }
    case DesignTreeNode::View3d: {
        CameraDefinition camera;
        bool present = static_cast<const DesignTreeView3dNode&>(node).getCamera(camera);
        // Prints a sample of the camera, not all its fields: the reference document's entrance
        // view gives "1|0|1.5|2".
        line(depth + 1,
             "camera " + (present ? number(camera.firstPoint.x) + "|" + number(camera.unitVector.z) + "|" +
                                        number(camera.thirdScalar) + "|" + std::to_string(camera.integer)
                                  : "-"));
        break;
    }
    default:
        break;
    }
    for (const Property* property : node.properties()) {
        UTF8String id, section;
        property->getID(id);
        property->getSection(section);
        line(depth + 1, "property " + section.toStdString() + " " + id.toStdString() + " " +
                            std::to_string(property->getType()) + " " + values(*property));
    }
    // Empty arguments keep their separators, so each field stays in its place: the first reference
    // message ends in "Started|I1||".
    for (const NodeMessage& message : node.messages())
        line(depth + 1, "message " + std::to_string(message.type) + " " + message.text.toStdString() + "|" +
                            message.code.toStdString() + "|" + message.argument1.toStdString() + "|" +
                            message.argument2.toStdString());
    // Children come after all of their parent's own lines and at the same indent as those; the
    // leading word "node" tells them apart.
    for (const DesignTreeNode* child : node.children()) dump(*child, depth + 1);
}

// The same document as build_reference() in tests/python/test_build.py.
bool build(const char* path) {
    // The escaped bytes are U+2615, which puts a three-byte character into the document's name.
    Tavrel document("Maison \xE2\x98\x95", path);
    document.openForWrite();
    // Fixed GUIDs, numbered in the order the nodes get them, let the Python build produce the same
    // document.
    document.setGUID("00000000-0000-4000-8000-000000000000");
    document.setStatus("success");
    document.setProgress("100%");
    document.setChannel("nightly");
    document.setOrder(-3);
    document.setUseAsDefault(true);
    document.setURN("urn:house");
    document.createStringProperty("author", "Translator 4.2", "source");
    document.createNumberProperty("revision", 7, "source");
    document.createNumberProperty("ratio", 0.1, "source");
    document.createNumberProperty("huge", 1e300, "source");
    document.createBooleanProperty("checked", false, "source");
    document.createNullProperty("comment", "source");
    // An array starts empty and is filled through the returned pointer. The one named "none"
    // further down gets no value, which covers the empty array.
    StringProperty* layers = document.createStringPropertyArray("layers", "custom");
    layers->addValue("Walls");
    layers->addValue("Roof");
    NumberProperty* sizes = document.createNumberPropertyArray("sizes", "custom");
    sizes->addValue(1);
    sizes->addValue(2.5);
    BooleanProperty* flags = document.createBooleanPropertyArray("flags", "custom");
    flags->addValue(true);
    flags->addValue(false);
    document.createStringPropertyArray("none", "custom");
    document.createBooleanProperty("selectable", true, Property::sHidden);
    document.addMessage(DesignTreeNode::Info, "Started", "I1", "", "");
    document.addMessage(DesignTreeNode::Warning, "Texture not found", "W12", "brick.png", "");
    document.addMessage(DesignTreeNode::Error, "Hatch %1 in %2", "E3", "ANSI31", "Ground floor");

    DesignTreeFolderNode* models = document.createFolderNode("Models");
    models->setGUID("00000000-0000-4000-8000-000000000001");
    models->setRole("models");
    DesignTreeGeometry3dNode* model = models->createGeometry3dNode("Structure");
    model->setGUID("00000000-0000-4000-8000-000000000002");
    model->setUnits("m");
    model->setViewableID("v1");
    veltrane::tessary::package::Package package("output/3d/structure.qel");
    model->addZarnResources(package, "output\\3d\\");
    // The model had no children before addZarnResources(), so child 0 is the first node that call
    // added. This has to stay after it and before the view is created.
    model->getChild(0)->setGUID("00000000-0000-4000-8000-000000000003");
    DesignTreeView3dNode* entrance = model->createView3dNode("Entrance");
    entrance->setGUID("00000000-0000-4000-8000-000000000004");
    entrance->setSetName("Views");
    CameraDefinition camera;
    camera.firstPoint = {1, 2, 3};
    camera.secondPoint = {4, 5, 6};
    camera.unitVector = {0, 1, 0};
    // These fractions are exact in a float and print the same once widened to double; 0.1f would
    // come out as 0.10000000149011612.
    camera.firstScalar = 0.5f;
    camera.secondScalar = 0.25f;
    camera.thirdScalar = 1.5f;
    camera.integer = 2;
    entrance->setCamera(camera);

    DesignTreeFolderNode* sheets = document.createFolderNode("Sheets");
    sheets->setGUID("00000000-0000-4000-8000-000000000005");
    DesignTreeGeometry2dNode* plan = sheets->createGeometry2dNode("Ground floor");
    plan->setGUID("00000000-0000-4000-8000-000000000006");
    plan->setUnits("mm");
    plan->setIntermediateFile("out\\plan.svf");
    plan->setIntermediateID("p1");
    plan->setViewToModelTransform(1, 0, 0, 1);
    DesignTreeView2dNode* view = plan->createView2dNode("Plan view");
    view->setGUID("00000000-0000-4000-8000-000000000007");
    view->setViewBox(0, 0, 841, 594);
    DesignTreeResourceNode* sheet = plan->createResourceNode();
    sheet->setGUID("00000000-0000-4000-8000-000000000008");
    sheet->setRole("thumbnail");
    sheet->setID("t1");
    sheet->setBubbleURN("./output/plan.png");
    sheet->setMIMEType("image/png");
    // Larger than 4294967295, so a size cut to 32 bits anywhere on the way would show.
    sheet->setFileSize64(5000000000);
    sheet->setFileResolution(640, 480);
    // The result of close() decides the exit code: main() turns true into 0 and false into 1.
    return document.close();
}

} // namespace

// Exit code 1 means that the document could not be opened or saved, 2 that the arguments were not
// understood.
int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "dump") == 0) {
        // The name is left empty, as the tree comes from the file.
        Tavrel document("", argv[2]);
        if (!document.openForRead()) return 1;
        dump(document, 0);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "build") == 0) return build(argv[2]) ? 0 : 1;
    if (argc == 2 && std::strcmp(argv[1], "nesting") == 0) {
        // The limit is a macro, so this is the value from the cJSON header that the helper was
        // compiled with.
        std::printf("%d\n", CJSON_NESTING_LIMIT);
        return 0;
    }
    // The usage goes to stderr, which keeps stdout for results that the tests read.
    std::fprintf(stderr, "usage: %s dump FILE | build OUT | nesting\n", argv[0]);
    return 2;
}
