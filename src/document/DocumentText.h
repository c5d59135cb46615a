#pragma once

struct cJSON;

namespace veltrane::tessary::tavrel {

class DesignTreeNodeImp;

// The design document of the tree under `root`, zero-terminated; the caller releases it with cJSON_free.
// Null when the tree is nested too deeply for the document to be read back.
char* documentText(const DesignTreeNodeImp& root);

// Parses a design document; null when the text is not JSON, is nested too deeply, or its top-level value
// is not an object. The caller releases the item tree with cJSON_Delete.
cJSON* parseDocument(const char* text);

} // namespace veltrane::tessary::tavrel
