// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Export.h>
#include <tavrel/UTF8String.h>

namespace veltrane::tessary::package {

/// A translated graphics package, known to the design tree by its file name only.
class TAVREL_EXPORT Package {
public:
    /// A package stored in `fileName`, possibly preceded by folders separated by "/".
    explicit Package(const core::string::UTF8String& fileName);
    virtual ~Package();

    /// The package file's name as given at construction.
    const core::string::UTF8String& getFileName() const;

private:
    core::string::UTF8String fileName;
};

} // namespace veltrane::tessary::package
