// SPDX-License-Identifier: MIT
#include <tavrel/FileDataWriteStream.h>

#include "platform/NativePath.h"
#include "platform/RandomSource.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace veltrane::tessary::core::io {

namespace {

// The folder part and the last component of a path; "." for a path that ends in a slash, so that the folder
// itself is what the name names.
void splitPath(const std::string& path, std::string& folder, std::string& name) {
    const std::size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) name = ".";
}

// A folder opened for the save, its own links followed by the kernel (under its rules for shared folders).
// Read access lets the commit flush the folder; a folder the caller may only search still works.
int openFolderAt(int at, const std::string& path) {
    int fd = ::openat(at, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == EACCES) fd = ::openat(at, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

// The kernel's rule for links in shared folders: in a sticky folder that everyone may write, a link is
// followed only by its owner or the folder's owner. Another user could otherwise point a save anywhere.
bool mayFollow(int folder, const struct stat& link) {
    struct stat in;
    if (::fstat(folder, &in) != 0) return false;
    const bool shared = (in.st_mode & S_ISVTX) && (in.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == in.st_uid;
}

// The text of the link `name` in `folder`, whose status is `link`; false (errno set) when it cannot be read
// or was replaced meanwhile.
bool linkText(int folder, const std::string& name, const struct stat& link, std::string& text) {
    std::vector<char> buffer(static_cast<std::size_t>(link.st_size > 0 ? link.st_size : PATH_MAX) + 1);
    const ssize_t n = ::readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<std::size_t>(n) >= buffer.size()) {
        errno = EAGAIN; // it grew after the status was taken
        return false;
    }
    struct stat again;
    if (::fstatat(folder, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (again.st_dev != link.st_dev || again.st_ino != link.st_ino) {
        errno = EAGAIN;
        return false;
    }
    text.assign(buffer.data(), static_cast<std::size_t>(n));
    return true;
}

bool writeAll(int fd, const char* data, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        data += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

// A descriptor closed on every way out (an exception included) unless it is handed on; errno stays.
class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int fd) : fd(fd) {}
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    ~OwnedDescriptor() {
        const int kept = errno;
        if (fd >= 0) ::close(fd);
        errno = kept;
    }
    int get() const { return fd; }
    void reset(int other) {
        if (fd >= 0) ::close(fd);
        fd = other;
    }
    int release() {
        const int handed = fd;
        fd = -1;
        return handed;
    }

private:
    int fd;
};

// The longest prefix of `name` of at most `limit` bytes that does not end inside a UTF-8 sequence.
std::string prefixOf(const std::string& name, std::size_t limit) {
    if (name.size() <= limit) return name;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return name.substr(0, end);
}

// The names of a file's extended attributes, each zero-terminated; false (errno set) when they cannot be
// listed. A file system without extended attributes has none.
bool attributeNames(int fd, std::vector<char>& names) {
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0) {
            names.clear();
            return errno == ENOTSUP || errno == ENOSYS;
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = size ? ::flistxattr(fd, names.data(), names.size()) : 0;
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            return true;
        }
        if (errno != ERANGE) return false; // ERANGE: an attribute came meanwhile
    }
}

bool listed(const std::vector<char>& names, const char* name) {
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1)
        if (std::strcmp(names.data() + at, name) == 0) return true;
    return false;
}

// Gives `to` exactly the extended attributes of `from`: user attributes, POSIX ACLs, security labels and
// whatever else the caller can see, and none it inherited from its folder that `from` lacks. False (errno
// set) when one cannot be read, set or removed.
bool copyAttributes(int from, int to) {
    std::vector<char> names;
    if (!attributeNames(from, names)) return false;
    std::vector<char> value;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        ssize_t size;
        for (;;) {
            size = ::fgetxattr(from, name, nullptr, 0);
            if (size < 0) return false;
            value.resize(static_cast<std::size_t>(size) + 1);
            size = ::fgetxattr(from, name, value.data(), value.size());
            if (size >= 0 || errno != ERANGE) break;
        }
        if (size < 0 || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(size), 0) != 0)
            return false;
    }
    // A default ACL of the folder gives a new file an ACL the old one may not have had.
    std::vector<char> inherited;
    if (!attributeNames(to, inherited)) return false;
    for (std::size_t at = 0; at < inherited.size(); at += std::strlen(inherited.data() + at) + 1) {
        const char* name = inherited.data() + at;
        if (!listed(names, name) && ::fremovexattr(to, name) != 0) return false;
    }
    return true;
}
} // namespace

// Hidden: a nested class would otherwise share the exported visibility of its enclosing class.
struct __attribute__((visibility("hidden"))) FileDataWriteStream::Imp {
    enum Mode {
        Replace, // into the temporary file, renamed over the target at the commit
        InPlace  // over the target's own bytes, cut to the new length at the commit
    };

    std::string path;
    std::string targetName; // the last component of the file written, in `folder`, links followed
    std::string temporary;  // the temporary file's name in `folder`, while it exists
    std::vector<char> buffer;
    std::size_t used = 0;
    off_t length = 0; // bytes written to the file so far
    int fd = -1;
    // The target's folder, held open from openForWrite on: every step after it names files relative to
    // this descriptor, so that no path is resolved twice, and the commit needs no path and no allocation.
    int folder = -1;
    Mode mode = Replace;
    bool created = false; // written in place into a file this stream created: removed again on failure
    bool existed = false; // the target existed: the rename must replace exactly that file
    dev_t targetDevice = 0;
    ino_t targetInode = 0;
    bool failed = false;
    int error = 0; // errno of the first failure
    const char* reason =
        nullptr; // the first failure's words, where the stream refused rather than the system

    // Records the first failure's errno, so that a caller still finds it after the clean-up.
    bool fail() {
        if (error == 0) error = errno;
        failed = true;
        return false;
    }

    bool refuse(int cause, const char* words) {
        errno = cause;
        if (!reason) reason = words;
        return false;
    }

    bool answerFailure() {
        errno = error;
        return false;
    }

    bool writeOut(const char* data, std::size_t count) {
        if (!writeAll(fd, data, count)) return fail();
        length += static_cast<off_t>(count);
        return true;
    }

    bool flush() {
        if (failed) return false;
        const bool ok = used == 0 || writeOut(buffer.data(), used);
        used = 0;
        return ok;
    }

    void discard() {
        const int kept = errno;
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (!temporary.empty()) ::unlinkat(folder, temporary.c_str(), 0);
        temporary.clear();
        if (created) ::unlinkat(folder, targetName.c_str(), 0);
        created = false;
        closeFolder();
        errno = kept;
    }

    void closeFolder() {
        const int kept = errno;
        if (folder >= 0) ::close(folder);
        folder = -1;
        errno = kept;
    }

    void moveToFolder(int other) {
        closeFolder();
        folder = other;
    }

    // Finds the file to write: opens the folder once, then follows links from descriptor to descriptor under
    // the kernel's rule for shared folders. On success `folder` and `targetName` name the file; an existing
    // regular target is opened for writing into `existing` (the caller's permission check, made as open(2)
    // makes it: a file the caller may not write is never replaced) and its status is in `st`. False with
    // errno (and for a refusal `reason`) set.
    bool locate(OwnedDescriptor& existing, struct stat& st) {
        std::string folderPath;
        splitPath(path, folderPath, targetName);
        folder = openFolderAt(AT_FDCWD, folderPath);
        if (folder < 0) return false;
        for (int hops = 0; hops < 40; ++hops) {
            if (::fstatat(folder, targetName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return errno == ENOENT; // a new file
            if (S_ISDIR(st.st_mode)) {
                errno = EISDIR;
                return false;
            }
            if (S_ISLNK(st.st_mode)) {
                if (!mayFollow(folder, st))
                    return refuse(EACCES,
                                  "refused to follow a symbolic link of another user in a shared folder");
                std::string to;
                if (!linkText(folder, targetName, st, to)) {
                    if (errno == EAGAIN) continue; // replaced meanwhile: look again
                    return false;
                }
                std::string toFolder;
                splitPath(to, toFolder, targetName);
                if (to.find('/') != std::string::npos) {
                    const int next = openFolderAt(to[0] == '/' ? AT_FDCWD : folder, toFolder);
                    if (next < 0) return false;
                    moveToFolder(next);
                }
                continue;
            }
            // Devices and FIFOs are refused before they are opened: opening one can block or act.
            if (!S_ISREG(st.st_mode)) return refuse(EINVAL, "not a regular file");
            // O_NOFOLLOW and O_NONBLOCK: whatever took the name since the look above is neither followed nor
            // waited for; the descriptor's own status decides.
            existing.reset(::openat(folder, targetName.c_str(),
                                    O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
            if (existing.get() < 0) {
                if (errno == ELOOP || errno == ENOENT) continue; // a link or nothing now: look again
                return false;
            }
            if (::fstat(existing.get(), &st) != 0) return false;
            if (!S_ISREG(st.st_mode)) return refuse(EINVAL, "not a regular file");
            const int flags = ::fcntl(existing.get(), F_GETFL);
            if (flags < 0 || ::fcntl(existing.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
            return true;
        }
        errno = ELOOP;
        return false;
    }

    // Creates the temporary file under a name that fits the folder's limit on name length: the target's
    // name, shortened where it must be, between "." and ".tmp-" with 12 random hexadecimal digits. `mode`
    // is the mode it is made with, before the umask.
    bool createTemporary(mode_t mode) {
        static const char hex[] = "0123456789abcdef";
        constexpr std::size_t added = 18; // ".", ".tmp-" and the digits
        const long limit = ::fpathconf(folder, _PC_NAME_MAX);
        std::size_t room = limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
        if (room < added) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::string stem = prefixOf(targetName, room - added);
        for (int attempt = 0; attempt < 16; ++attempt) {
            unsigned char random[6];
            tavrel::randomBytes(random, sizeof random);
            std::string candidate = "." + stem + ".tmp-";
            for (unsigned char b : random) {
                candidate.push_back(hex[b >> 4]);
                candidate.push_back(hex[b & 0x0F]);
            }
            fd = ::openat(folder, candidate.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
            if (fd >= 0) {
                temporary = std::move(candidate);
                return true;
            }
            // A file system may allow less than it says: try once more with no part of the name.
            if (errno == ENAMETOOLONG && !stem.empty()) {
                stem.clear();
                continue;
            }
            if (errno != EEXIST) return false;
        }
        return false;
    }

    // The temporary file, with the owner, permission bits and extended attributes of the existing target
    // read through `existingFd` (if any), all given before a byte is written. False with errno set when it
    // cannot be made or given them.
    bool openTemporary(const struct stat* existing, int existingFd) {
        // A new file's temporary file becomes that file: it is made as a new file is (0666, the umask and
        // the folder's default ACL decide). A replacement is made readable by its owner alone and widened to
        // the target's bits only once it has them all, so that no one opens it who could not open the target.
        if (!createTemporary(existing ? 0600 : 0666)) return false;
        if (!existing) return true;
        // Keep the owner, then the permission bits (chown may clear set-id bits), then the extended
        // attributes (an ACL goes with the bits it was set with). A replacement that cannot keep the owner
        // (only a privileged process may give a file away) would hand someone else's file to the caller:
        // EPERM then sends the save in place.
        if ((existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) &&
            ::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
            discardTemporary();
            errno = EPERM;
            return false;
        }
        // A design document is no program: set-id and sticky bits are never given to the new file.
        if (::fchmod(fd, existing->st_mode & 0777) != 0) {
            discardTemporary();
            return false;
        }
        // An attribute that cannot be copied (one the caller may not read, a label it may not set) would be
        // lost by the replacement: the save goes in place instead, like a file that could not keep its owner.
        if (!copyAttributes(existingFd, fd)) {
            discardTemporary();
            errno = EPERM;
            return false;
        }
        return true;
    }

    void discardTemporary() {
        const int kept = errno;
        ::close(fd);
        fd = -1;
        ::unlinkat(folder, temporary.c_str(), 0);
        temporary.clear();
        errno = kept;
    }

    // Puts the temporary file in the target's place: over the very file that was opened, or where nothing
    // was. Whatever took the name meanwhile is left alone and the save fails.
    bool commitRename() {
        if (existed) {
            struct stat now;
            if (::fstatat(folder, targetName.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                now.st_dev != targetDevice || now.st_ino != targetInode)
                return refuse(EAGAIN, "the file was replaced during the save");
            return ::renameat(folder, temporary.c_str(), folder, targetName.c_str()) == 0;
        }
        if (::renameat2(folder, temporary.c_str(), folder, targetName.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST) return refuse(EAGAIN, "the file was replaced during the save");
        if (errno != EINVAL && errno != ENOSYS) return false;
        // A file system without the flag: the name must still be free.
        struct stat now;
        if (::fstatat(folder, targetName.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0)
            return refuse(EAGAIN, "the file was replaced during the save");
        return ::renameat(folder, temporary.c_str(), folder, targetName.c_str()) == 0;
    }
};

FileDataWriteStream::FileDataWriteStream(const wchar_t* path, unsigned size) : imp(new Imp) {
    imp->path = nativePath(path);
    imp->buffer.resize(size ? size : 1);
}

FileDataWriteStream::~FileDataWriteStream() {
    imp->discard();
    delete imp;
}

bool FileDataWriteStream::openForWrite() {
    if (imp->fd >= 0 || imp->path.empty()) {
        errno = imp->fd >= 0 ? EBUSY : ENOENT;
        return false;
    }
    imp->used = 0;
    imp->length = 0;
    imp->failed = false;
    imp->error = 0;
    imp->reason = nullptr;
    imp->created = false;
    imp->existed = false;
    imp->closeFolder();
    OwnedDescriptor existing(-1);
    struct stat st;
    if (!imp->locate(existing, st)) {
        imp->closeFolder();
        return false;
    }
    if (existing.get() < 0) {
        imp->mode = Imp::Replace;
        if (imp->openTemporary(nullptr, -1)) return true;
        // No temporary file can be made here, though the name may be: the new file is written directly.
        const int cause = errno;
        imp->fd = ::openat(imp->folder, imp->targetName.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (imp->fd < 0) {
            if (errno == EEXIST) errno = cause;
            imp->closeFolder();
            return false;
        }
        imp->mode = Imp::InPlace;
        imp->created = true;
        return true;
    }
    imp->existed = true;
    imp->targetDevice = st.st_dev;
    imp->targetInode = st.st_ino;
    // A file with other hard links is written in place, so that every link sees the new document. So is a
    // file in a folder where no temporary file can be made, or whose owner or extended attributes the
    // replacement could not keep. None of them is crash-safe.
    if (st.st_nlink <= 1) {
        imp->mode = Imp::Replace;
        if (imp->openTemporary(&st, existing.get())) return true;
        if (errno != EACCES && errno != EPERM && errno != ENAMETOOLONG) {
            imp->closeFolder();
            return false;
        }
    }
    imp->mode = Imp::InPlace;
    imp->fd = existing.release();
    return true;
}

unsigned FileDataWriteStream::write(const void* data, unsigned bytes) {
    if (imp->fd < 0) {
        errno = EBADF;
        return 0;
    }
    if (imp->failed) return imp->answerFailure();
    const char* from = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < bytes) {
        if (imp->used == imp->buffer.size() && !imp->flush()) break;
        const std::size_t left = bytes - done;
        if (imp->used == 0 && left >= imp->buffer.size()) {
            // Large blocks go straight to the file.
            if (imp->writeOut(from + done, left)) done = bytes;
            break;
        }
        const std::size_t n = std::min(left, imp->buffer.size() - imp->used);
        std::memcpy(imp->buffer.data() + imp->used, from + done, n);
        imp->used += n;
        done += n;
    }
    if (imp->failed) imp->answerFailure();
    return static_cast<unsigned>(done);
}

bool FileDataWriteStream::closeForWrite() {
    if (imp->fd < 0) {
        errno = EBADF;
        return false;
    }
    bool ok = imp->flush();
    if (imp->mode == Imp::InPlace) ok = ok && (::ftruncate(imp->fd, imp->length) == 0 || imp->fail());
    // fdatasync flushes the data and the size, all a rename needs to expose a complete file.
    ok = ok && (::fdatasync(imp->fd) == 0 || imp->fail());
    ok = (::close(imp->fd) == 0 || imp->fail()) && ok;
    imp->fd = -1;
    if (imp->mode == Imp::Replace) ok = ok && (imp->commitRename() || imp->fail());
    if (!ok) {
        imp->discard();
        return imp->answerFailure();
    }
    // From here on the new file is in place: nothing may fail or allocate. The flush of the folder makes a
    // rename (or a new file's name) durable; the new file is in place whatever it answers.
    imp->temporary.clear();
    imp->created = false;
    (void)::fsync(imp->folder);
    imp->closeFolder();
    return true;
}

const char* FileDataWriteStream::failureReason() const { return imp->reason; }

} // namespace veltrane::tessary::core::io
