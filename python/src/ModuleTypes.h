// SPDX-License-Identifier: MIT
#pragma once

// The module's plain Python types: the enums (enum.IntEnum, so that they compare with the library's
// numbers), the named tuples and the exception. They are made once, when the module is imported, and kept
// for the life of the process.

#include "TextConversion.h"

#include <tavrel/Tavrel.h>

#include <vector>

namespace tavrel_python {

namespace tv = veltrane::tessary::tavrel;

// One IntEnum class and its members by value.
struct EnumType {
    py::handle type;
    std::vector<py::handle> members; // by value; a gap holds a null handle

    // The member of `value`, or the plain int when the enum has none (a message type is any number).
    py::object of(int value) const;
};

struct ModuleTypes {
    EnumType nodeKind, propertyKind, messageType, errorCode, reason;
    py::handle message, finding, camera; // collections.namedtuple classes
    py::handle documentError;            // the exception raised for every DocumentError
};

const ModuleTypes& moduleTypes();
void defineModuleTypes(py::module_& module);

// Raises DocumentError with the document's last error, its message and its position.
[[noreturn]] void raiseDocumentError(const tv::Tavrel& document);
// Raises DocumentError `code` with `message` and no position.
[[noreturn]] void raiseDocumentError(tv::DocumentError code, const UTF8String& message);
// The findings of `report`, as a list of Finding.
py::list findingsOf(const tv::DocumentReport& report);

} // namespace tavrel_python
