// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace veltrane::tessary::core::io {

// The bytes the file system gets for a wide path: its UTF-8 encoding. Empty when the path is empty or
// holds a value that is not a Unicode scalar value, so that nothing is opened.
std::string nativePath(const wchar_t* path);

} // namespace veltrane::tessary::core::io
