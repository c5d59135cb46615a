// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/Export.h>

namespace veltrane::tessary::core::io {

/// Buffered output that replaces one file, atomically where the file allows it.
///
/// For a regular file (or a path that does not exist yet) the bytes go to a new temporary file in the
/// target's folder; closeForWrite flushes it to the disk and renames it over the target, so the target is at
/// every moment either the complete old file or the complete new one. The temporary file is named
/// ".<target name>.tmp-" and 12 hexadecimal digits, the target's name cut short (on a character boundary)
/// where the whole would pass the folder's limit on name length, so every name the file system takes
/// saves. An existing target keeps its owner, its permission bits and its extended attributes (user
/// attributes, POSIX ACLs, security labels: every one the caller can read; trusted.* attributes are visible
/// to a privileged caller only); a new one gets 0666 minus the umask and what its folder's default ACL gives.
/// A design document is no program: set-user-ID, set-group-ID and sticky bits are never given to the new
/// file. Once the new file is in place, closeForWrite neither allocates nor fails: a failure is always one
/// with the old file intact.
///
/// The folder is opened once and every later step works on descriptors, so that no name is resolved twice
/// and another user who can write the folder cannot redirect the save between a check and its use:
/// - a symbolic link at the target is followed (to a link, and so on, 40 at most) and the file it points to
///   is replaced while the link stays; but, as the kernel does for links it follows, a link in a sticky
///   folder that everyone may write is followed only when the caller or the folder's owner owns it;
///   otherwise openForWrite refuses (EACCES) and the link and its target stay as they were;
/// - a target that is not a regular file (a FIFO, a device, a socket) is refused (EINVAL) without being
///   opened, so a save never blocks on it;
/// - the temporary file replacing an existing target is made readable by its owner alone and gets the
///   target's owner, bits and attributes before the first byte is written;
/// - the rename replaces exactly the file that was opened (same device and inode), and a new file takes
///   only a name that is still free; otherwise the save fails (EAGAIN) and leaves the name alone.
///
/// An existing target the caller may not open for writing (the check open(2) makes, with the effective
/// ids) is never replaced: openForWrite answers false. Four cases write the target in place instead, over
/// its own bytes, then cut it to the new length and flush it to the disk; they are NOT crash-safe, since a
/// failure or a crash part-way leaves a damaged file:
/// - a target with more than one hard link, so that every link sees the new content;
/// - a writable target in a folder where no temporary file may be made (EACCES or EPERM, or no name that
///   fits: ENAMETOOLONG);
/// - a writable target of another owner that the caller could not give back to its owner (a shared,
///   group-writable document), so that it keeps its owner;
/// - a writable target with an extended attribute the replacement could not be given (one the caller may
///   not read, such as a user attribute of a file it may write but not read, or a label it may not set),
///   so that it keeps them all.
/// A new file where no temporary file can be made is created and written directly, and removed again when
/// the save fails.
///
/// Whenever an operation answers false (or write accepts fewer bytes), errno holds the cause of the first
/// failure, and failureReason says it in words where the stream itself refused.
class TAVREL_EXPORT FileDataWriteStream {
public:
    /// A stream on `path` (wide characters, see StringAlgorithm::UTF8Decode) with an output buffer of
    /// `size` bytes. Nothing is opened yet.
    FileDataWriteStream(const wchar_t* path, unsigned size);
    FileDataWriteStream(const FileDataWriteStream&) = delete;
    FileDataWriteStream& operator=(const FileDataWriteStream&) = delete;
    /// Without a successful closeForWrite, discards what was written: the target stays as it was.
    virtual ~FileDataWriteStream();

    /// Prepares the output; false when it cannot be created (missing folder, no access, an empty path) or
    /// the target exists and may not be written.
    bool openForWrite();
    /// Accepts up to `bytes` bytes and returns how many were accepted; fewer means the output failed.
    unsigned write(const void* data, unsigned bytes);
    /// Flushes and commits; true only when every byte reached the file and the target was replaced (or, in
    /// place, cut to the new length and flushed).
    bool closeForWrite();
    /// Why the stream refused, where it refused rather than the system ("not a regular file", a link it
    /// would not follow, a target replaced during the save); null when errno's own text says it all.
    const char* failureReason() const;

private:
    struct Imp;
    Imp* imp;
};

} // namespace veltrane::tessary::core::io
