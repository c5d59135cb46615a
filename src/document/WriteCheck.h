// SPDX-License-Identifier: MIT
#pragma once

namespace veltrane::tessary::tavrel {

class DesignTreeNode;
class DesignTreeNodeImp;
class DocumentReportImp;

// Records every part of the tree under `root` that will not read back as it is, by the writer's rules
// (src/document/JsonWriter.cpp) and the reader's (src/document/JsonReader.cpp). A pass of its own, run only
// when a report is asked for, so that the writer's own work is untouched.
// `handle` is the root's handle, which the findings name.
void checkWrittenTree(const DesignTreeNodeImp& root, const DesignTreeNode* handle, DocumentReportImp& report);

} // namespace veltrane::tessary::tavrel
