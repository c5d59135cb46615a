// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/DesignTreeNode.h>

struct cJSON;

namespace veltrane::tessary::tavrel {

class DesignTreeNodeImp;
class PropertyImpl;

// The writer's own decisions, for its report (src/document/WriteCheck.cpp): whether a property is left out
// of its node's object, and the word a message type is written with (null: the message is left out).
bool isLeftOut(const PropertyImpl& property);
const char* messageWord(DesignTreeNode::MessageType type);

// The design document of the tree under `root`, built and printed at construction. The items refer to the
// tree's texts: the tree must not change while the object exists.
//
// The item tree is released only with the text, after the caller is done with it: everything the caller
// allocates meanwhile (a copy of the text, the file's buffers) comes before the heap takes back the many
// small items, so no large allocation has to sweep them up.
class DocumentText {
public:
    explicit DocumentText(const DesignTreeNodeImp& root);
    ~DocumentText();
    DocumentText(const DocumentText&) = delete;
    DocumentText& operator=(const DocumentText&) = delete;

    // The zero-terminated text; null when the tree is nested too deeply for the document to be read back.
    const char* text() const { return printed; }

private:
    cJSON* items = nullptr;
    char* printed = nullptr;
};

// Parses a design document; null when the text is not JSON, is nested too deeply, or its top-level value
// is not an object. The caller releases the item tree with cJSON_Delete.
cJSON* parseDocument(const char* text);
// The same; when the text is not JSON (or nests too deeply), `stop` is where parsing stopped, inside the
// text; it stays null when the text parsed but is not an object.
cJSON* parseDocument(const char* text, const char*& stop);
// The same; `topKind` names the kind of a top-level value that is not an object ("an array", …).
cJSON* parseDocument(const char* text, const char*& stop, const char*& topKind);

} // namespace veltrane::tessary::tavrel
