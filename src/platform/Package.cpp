// SPDX-License-Identifier: MIT
#include <tavrel/Package.h>

namespace veltrane::tessary::package {

// Holds the file name given at construction, which addZarnResources reads to build a resource's
// path.
Package::Package(const core::string::UTF8String& fileName) : fileName(fileName) {}

Package::~Package() = default;

const core::string::UTF8String& Package::getFileName() const { return fileName; }

} // namespace veltrane::tessary::package
