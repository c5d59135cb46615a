// SPDX-License-Identifier: MIT
#include "LibraryVersion.h"

#include <tavrel/LibraryVersion.h>

#include <climits>
#include <cstdlib>

#include <dlfcn.h>

namespace tavrel_inspect {

std::string loadedLibraryVersion(std::string& path) {
    path.clear();
    // The file that holds the library's own function: the shared library, or the tool when linked in.
    const char* (*version)() = veltrane::tessary::tavrel::libraryVersion;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(version), &info) && info.dli_fname && *info.dli_fname) {
        // The loader opens the SONAME link (libtavrel.so.1); the file it names carries the full version.
        char resolved[PATH_MAX];
        path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    }
    return version();
}

} // namespace tavrel_inspect
