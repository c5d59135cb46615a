// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Export.h>

namespace veltrane::tessary::core::io {

/// Buffered output that replaces one file atomically.
///
/// For a regular file (or a path that does not exist yet) the bytes go to a new temporary file in the
/// target's folder; closeForWrite flushes it to the disk and renames it over the target, so the target is at
/// every moment either the complete old file or the complete new one. A symbolic link is followed: the file
/// it points to is replaced and the link stays. An existing target keeps its permission bits; a new one gets
/// 0666 minus the umask. A target that is not a regular file (a device, a FIFO) is written directly.
class TAVREL_EXPORT FileDataWriteStream {
public:
    /// A stream on `path` (wide characters, see StringAlgorithm::UTF8Decode) with an output buffer of
    /// `size` bytes. Nothing is opened yet.
    FileDataWriteStream(const wchar_t* path, unsigned size);
    FileDataWriteStream(const FileDataWriteStream&) = delete;
    FileDataWriteStream& operator=(const FileDataWriteStream&) = delete;
    /// Without a successful closeForWrite, discards what was written: the target stays as it was.
    virtual ~FileDataWriteStream();

    /// Prepares the output; false when it cannot be created (missing folder, no access, an empty path).
    bool openForWrite();
    /// Accepts up to `bytes` bytes and returns how many were accepted; fewer means the output failed.
    unsigned write(const void* data, unsigned bytes);
    /// Flushes and commits; true only when every byte reached the file and the target was replaced.
    bool closeForWrite();

private:
    struct Imp;
    Imp* imp;
};

} // namespace veltrane::tessary::core::io
