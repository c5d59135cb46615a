// SPDX-License-Identifier: MIT
#include "LibraryVersion.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include <link.h>

namespace tavrel_inspect {

namespace {

constexpr char stem[] = "libtavrel.so.";

int findLibrary(struct dl_phdr_info* info, std::size_t, void* data) {
    const char* name = info->dlpi_name;
    if (!name || !*name) return 0;
    const char* base = std::strrchr(name, '/');
    base = base ? base + 1 : name;
    if (std::strncmp(base, stem, sizeof stem - 1) != 0) return 0;
    *static_cast<std::string*>(data) = name;
    return 1;
}

} // namespace

bool loadedLibraryVersion(std::string& version, std::string& path) {
    std::string loaded;
    dl_iterate_phdr(findLibrary, &loaded);
    if (loaded.empty()) return false;
    // The loader opens the SONAME link (libtavrel.so.1); the file it names carries the full version.
    char resolved[PATH_MAX];
    path = realpath(loaded.c_str(), resolved) ? resolved : loaded;
    const std::size_t at = path.rfind(stem);
    if (at == std::string::npos) return false;
    version = path.substr(at + sizeof stem - 1);
    return !version.empty() && version.find_first_not_of("0123456789.") == std::string::npos;
}

} // namespace tavrel_inspect
