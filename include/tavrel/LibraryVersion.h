// SPDX-License-Identifier: MIT
#pragma once

/// @file LibraryVersion.h
/// The version of the library a program runs with. The macros of version.h give the version of the
/// headers it was built with; a program that must know what it loaded compares the two.

#include <tavrel/Export.h>

namespace veltrane::tessary::tavrel {

/// The version of the loaded library, "major.minor.patch" (such as "1.2.0"), a text that lives as long as
/// the library. TAVREL_VERSION_STRING is the version of the headers.
TAVREL_EXPORT const char* libraryVersion();
/// The same version as three numbers.
TAVREL_EXPORT void libraryVersion(int& major, int& minor, int& patch);

} // namespace veltrane::tessary::tavrel
