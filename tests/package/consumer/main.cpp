// SPDX-License-Identifier: MIT
// Writes a design document to the path given, reads it back and checks what came back: the smallest
// program a user of the installed library writes.
//
//   consumer FILE

#include <tavrel/Tavrel.h>

#include <cstdio>
#include <cstring>

using namespace veltrane::tessary::tavrel;
using veltrane::tessary::core::string::UTF8String;

namespace {

// Nodes are added between openForWrite() and close(), and close() gives the result. The values set
// here are the ones read() compares, so change both together.
bool write(const char* path) {
    Tavrel document("House", path);
    document.openForWrite();
    document.createNumberProperty("revision", 3, "custom");
    DesignTreeGeometry3dNode* model = document.createGeometry3dNode("Model");
    model->setUnits("m");
    model->addMessage(DesignTreeNode::Warning, "Texture not found", "W12", "brick.png", "");
    return document.close();
}

// The name passed in is empty, so "House" can only come from the file. The child count is tested
// before getChild(0), and the type before the static_cast that relies on it.
bool read(const char* path) {
    Tavrel document("", path);
    if (!document.openForRead() || document.numberOfChildren() != 1) return false;
    UTF8String name, units;
    document.getName(name);
    DesignTreeNode* child = document.getChild(0);
    if (child->getType() != DesignTreeNode::Geometry3d) return false;
    auto* model = static_cast<DesignTreeGeometry3dNode*>(child);
    return name == "House" && model->getUnits(units) && units == "m" && model->numberOfMessages() == 1;
}

} // namespace

// Exits with 2 for wrong usage, 1 for a version mismatch or failed round trip, and 0 on success.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer FILE\n");
        return 2;
    }
#ifdef CONSUMER_PACKAGE_VERSION
    // Compiled only when the build defines the package version; the strings must match exactly.
    if (std::strcmp(CONSUMER_PACKAGE_VERSION, TAVREL_VERSION_STRING) != 0) {
        std::fprintf(stderr, "package version %s, headers %s\n", CONSUMER_PACKAGE_VERSION,
                     TAVREL_VERSION_STRING);
        return 1;
    }
#endif
    // The || stops at a failed write, so read() never runs on its leftovers.
    if (!write(argv[1]) || !read(argv[1])) {
        std::fprintf(stderr, "consumer: the document did not round-trip\n");
        return 1;
    }
    std::printf("consumer: wrote and read %s with Tavrel %s\n", argv[1], TAVREL_VERSION_STRING);
    return 0;
}
