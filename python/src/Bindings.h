// SPDX-License-Identifier: MIT
#pragma once

// The parts of the module, each bound by one function, in the order Module.cpp calls them.

#include "DocumentState.h"

#include <cstdint>

namespace tavrel_python {

void bindNodes(py::module_& module);      // Node and its kinds, their attributes, the lists
void bindProperties(py::module_& module); // Property, Node.properties, Node.set_property
void bindMessages(py::module_& module);   // Node.messages, Node.add_message
void bindDocuments(py::module_& module);  // Document, read, read_text
void bindCheck(py::module_& module);      // _check_document, for tavrel.check (CheckBindings.cpp)

struct PropertyInput;

// node.properties[section, id] = value and, for a null `value`, del node.properties[section, id]: every
// property of that section and identifier is replaced by one holding exactly `value`'s values, or removed
// (KeyError when there is none). TypeError when the library cannot remove.
void replaceProperties(const NodeHandle& node, const UTF8String& section, const UTF8String& id,
                       const PropertyInput* value);

// A new Message named tuple of message `index` of `owner`.
py::object messageAt(const NodeHandle& owner, int index);

// The calls of the library that a newer release adds (LibraryAdditions.cpp): bound when they exist.
void bindLibraryAdditions(py::module_& module);
// Error codes beyond those of the first releases, as (name, value).
void addErrorCodes(std::vector<std::pair<const char*, int>>& codes);
// Removes every property `key` of the section "internal" of `node` (none: nothing); TypeError when the
// library cannot remove.
void removeAttribute(const NodeHandle& node, const char* key);
// Gives `document` a read limit of `bytes` (0: none); false when the library has no read limit.
bool setReadLimit(tv::Tavrel& document, std::int64_t bytes);
// Reads `document` as openForRead does, leaving it no text: a module's document is never read again, and
// the text would otherwise stay as long as the tree, for nothing.
bool readKeepingNoText(tv::Tavrel& document);

} // namespace tavrel_python
