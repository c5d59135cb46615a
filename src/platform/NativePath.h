// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace veltrane::tessary::core::io {

// The bytes the file system gets for a wide path: its UTF-8 encoding, with U+DC80 to U+DCFF standing for
// the bytes 80 to FF of a name that is no UTF-8 (as StringAlgorithm::UTF8Decode makes them). Empty when the
// path is empty or holds any other value that is not a Unicode scalar value, so that nothing is opened.
std::string nativePath(const wchar_t* path);

} // namespace veltrane::tessary::core::io
