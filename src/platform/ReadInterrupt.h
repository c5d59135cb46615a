// SPDX-License-Identifier: MIT
#pragma once

// Not among the installed headers: a hook for bindings that run signal handlers of their own (the Python
// module, whose handlers run only once the blocked read gives control back).

#include <tavrel/Export.h>

namespace veltrane::tessary::core::io {

/// Asked when a signal interrupts a blocking read of a FileDataReadStream (EINTR): true ends the stream's
/// input as a failed read, with errno EINTR; false reads again. Without one the read is always retried.
using ReadInterruptCheck = bool (*)();

/// Sets the check for the reads of the calling thread (null for none) and answers the one it replaces.
TAVREL_EXPORT ReadInterruptCheck setReadInterruptCheck(ReadInterruptCheck check);

} // namespace veltrane::tessary::core::io
