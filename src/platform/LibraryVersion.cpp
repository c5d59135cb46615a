// SPDX-License-Identifier: MIT
#include <tavrel/LibraryVersion.h>
#include <tavrel/version.h>

namespace veltrane::tessary::tavrel {

// The version.h the library itself is built with: these answer for the library, not for its caller.
const char* libraryVersion() { return TAVREL_VERSION_STRING; }

void libraryVersion(int& major, int& minor, int& patch) {
    major = TAVREL_VERSION_MAJOR;
    minor = TAVREL_VERSION_MINOR;
    patch = TAVREL_VERSION_PATCH;
}

} // namespace veltrane::tessary::tavrel
