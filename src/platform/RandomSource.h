// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

namespace veltrane::tessary::tavrel {

// Random bytes from the kernel, taken 4 KiB at a time into a per-thread buffer, so a GUID costs no system
// call. A forked child starts with an empty buffer and so never repeats its parent's bytes.
void randomBytes(unsigned char* out, std::size_t count);

} // namespace veltrane::tessary::tavrel
