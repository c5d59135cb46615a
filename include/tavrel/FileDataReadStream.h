// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Export.h>

namespace veltrane::tessary::core::io {

/// Buffered sequential input from one file.
class TAVREL_EXPORT FileDataReadStream {
public:
    /// A stream on `path` (wide characters, see StringAlgorithm::UTF8Decode) with an input buffer of
    /// `size` bytes. Nothing is opened yet.
    FileDataReadStream(const wchar_t* path, unsigned size);
    FileDataReadStream(const FileDataReadStream&) = delete;
    FileDataReadStream& operator=(const FileDataReadStream&) = delete;
    /// Closes the file if it is still open.
    virtual ~FileDataReadStream();

    /// Opens the file; false when it cannot be opened (missing, a folder, no access, an empty path), with the
    /// cause in errno (EISDIR for a folder).
    bool openForRead();
    /// True while unread bytes remain. A read error ends the input and makes closeForRead answer false.
    bool availableToRead();
    /// Places up to `size` bytes in `buffer` and returns how many.
    unsigned read(void* buffer, unsigned size);
    /// Closes the file; false when it was not open, when a read failed, or when closing failed.
    bool closeForRead();

private:
    struct Imp;
    Imp* imp;
};

} // namespace veltrane::tessary::core::io
