// SPDX-License-Identifier: MIT
// The library's main job in one program: a translator writes a design document, a consumer reads it back
// and shows the tree.
//
//   tavrel-example [path]     (default: example-design.json in the working folder)

#include <tavrel/Tavrel.h>

#include <cstdio>
#include <string>

using namespace veltrane::tessary::tavrel;
using veltrane::tessary::core::string::UTF8String;
using veltrane::tessary::package::Package;

namespace {

// The translator's side: build a small design and save it.
bool writeDesign(const char* path) {
    Tavrel document("Office building", path);
    document.openForWrite();
    document.setStatus("success");
    document.createStringProperty("author", "Translator 4.2", "source");
    document.createNumberProperty("revision", 7, "source");
    // The arguments run type, text, code, argument1, argument2, the same order in which show()
    // gets them back from getMessage(). The empty last argument leaves just brick.png in the
    // printed parentheses.
    document.addMessage(DesignTreeNode::Warning, "Texture not found", "W12", "brick.png", "");

    // The create calls return pointers into the document's tree. Nothing here deletes them, and
    // they must not be used once document is gone.
    DesignTreeFolderNode* models = document.createFolderNode("Models");
    DesignTreeGeometry3dNode* model = models->createGeometry3dNode("Structure");
    model->setUnits("m");
    // show() leaves out only the sInternal section, so this property is still printed.
    model->createBooleanProperty("selectable", true, Property::sHidden);
    StringProperty* layers = model->createStringPropertyArray("layers", "custom");
    layers->addValue("Walls");
    layers->addValue("Roof");
    Package package("output/3d/structure.qel");
    model->addZarnResources(package, "output\\3d\\");
    model->createView3dNode("Entrance");

    DesignTreeFolderNode* sheets = document.createFolderNode("Sheets");
    DesignTreeGeometry2dNode* plan = sheets->createGeometry2dNode("Ground floor");
    plan->setUnits("mm");
    DesignTreeView2dNode* view = plan->createView2dNode("Plan view");
    view->setViewBox(0, 0, 841, 594);
    // The %1 is part of the stored text. show() passes that text to printf as a %s argument, so it
    // is never taken as a format.
    plan->addMessage(DesignTreeNode::Error, "Hatch pattern %1 unsupported", "E3", "ANSI31", "");

    // close() saves (atomically, as a rule) and reports the outcome; the destructor would save too, silently.
    return document.close();
}

// The enum value is the index into names, so the table must keep the enum's numeric order. A new
// type needs both an entry here and a higher bound in the check, otherwise it prints as "?".
const char* kindName(DesignTreeNode::DesignTreeNodeType type) {
    static const char* const names[] = {"design",      "folder",  "resource", "geometry 2D",
                                        "geometry 3D", "view 2D", "view 3D"};
    return type >= 0 && type <= 6 ? names[type] : "?";
}

// Joins the values with ", " and adds brackets unless there is exactly one: revision gives 7,
// layers gives ["Walls", "Roof"], and a property without values gives []. Quotes inside a string
// are not escaped, so the result is for display, not for parsing.
std::string valueText(Property* property) {
    std::string text;
    const int count = property->size();
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ", ";
        // The type decides which subclass the pointer is cast to. The static_cast checks nothing,
        // so each case must name the class that belongs to its type.
        switch (property->getType()) {
        case Property::String: {
            UTF8String value;
            static_cast<StringProperty*>(property)->getValue(value, i);
            text += '"' + std::string(value.value()) + '"';
            break;
        }
        case Property::Number: {
            char number[32];
            // %g keeps six significant digits, so 1234567 shows as 1.23457e+06. Such output always
            // fits the 32 bytes.
            std::snprintf(number, sizeof number, "%g", static_cast<NumberProperty*>(property)->getValue(i));
            text += number;
            break;
        }
        case Property::Boolean:
            text += static_cast<BooleanProperty*>(property)->getValue(i) ? "true" : "false";
            break;
        case Property::Null:
            text += "null";
            break;
        }
    }
    return count == 1 ? text : "[" + text + "]";
}

// The consumer's side: print one node per line, then its user properties and messages.
void show(const DesignTreeNode& node, int depth) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    UTF8String name, guid;
    node.getName(name);
    node.getGUID(guid);
    std::printf("%s%s \"%s\" %s\n", indent.c_str(), kindName(node.getType()), name.value(), guid.value());
    UTF8String urn;
    // The type test must come first, because it is what makes the cast to DesignTreeResourceNode
    // valid. When getURN() returns false, no urn line is printed.
    if (node.getType() == DesignTreeNode::Resource &&
        static_cast<const DesignTreeResourceNode&>(node).getURN(urn))
        std::printf("%s    urn %s\n", indent.c_str(), urn.value());
    for (int i = 0; i < node.numberOfProperties(); ++i) {
        Property* property = node.getProperty(i);
        UTF8String id, section;
        property->getID(id);
        property->getSection(section);
        if (section == Property::sInternal) continue;
        std::printf("%s    [%s] %s = %s\n", indent.c_str(), section.value(), id.value(),
                    valueText(property).c_str());
    }
    // Indexed by MessageType, so the order must follow its values; the range check below turns
    // others into "?".
    static const char* const types[] = {"info", "warning", "error"};
    for (int i = 0; i < node.numberOfMessages(); ++i) {
        DesignTreeNode::MessageType type;
        UTF8String text, code, argument1, argument2;
        node.getMessage(i, type, text, code, argument1, argument2);
        std::printf("%s    %s %s: %s", indent.c_str(), type >= 0 && type <= 2 ? types[type] : "?",
                    code.value(), text.value());
        if (!argument1.isEmpty() || !argument2.isEmpty())
            std::printf(" (%s%s%s)", argument1.value(), argument2.isEmpty() ? "" : ", ", argument2.value());
        std::printf("\n");
    }
    // Children follow their parent's properties and messages, one level (two spaces) deeper. The
    // recursion goes as deep as the tree.
    for (int i = 0; i < node.numberOfChildren(); ++i) show(*node.getChild(i), depth + 1);
}

} // namespace

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "example-design.json";
    if (!writeDesign(path)) {
        std::fprintf(stderr, "tavrel-example: cannot write %s\n", path);
        return 1;
    }
    std::printf("wrote %s\n\n", path);

    // A second document that shares only the path with the one in writeDesign(), so what show()
    // prints comes from the file.
    Tavrel document("", path);
    if (!document.openForRead()) {
        std::fprintf(stderr, "tavrel-example: cannot read %s\n", path);
        return 1;
    }
    show(document, 0);
    return 0;
}
