// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/UTF8String.h>

namespace veltrane::tessary::tavrel {

// A new random version 4 UUID in its 36-character lower-case text form, without braces.
core::string::UTF8String createGUID();

} // namespace veltrane::tessary::tavrel
