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

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The file a path finally names, symbolic links followed; empty (and errno set) for a loop of links.
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return std::string();
        if (static_cast<std::size_t>(n) >= link.size()) {
            errno = ENAMETOOLONG;
            return std::string();
        }
        std::string to(link.data(), static_cast<std::size_t>(n));
        path = (!to.empty() && to[0] == '/') ? to : folderOf(path) + "/" + to;
    }
    errno = ELOOP;
    return std::string();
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
        InPlace, // over the target's own bytes, cut to the new length at the commit
        Direct   // into a device or a FIFO
    };

    std::string path;
    std::string target;     // the file written: path with links followed
    std::string targetName; // its last component, in `folder`
    std::string temporary;  // the temporary file's name in `folder`, while it exists
    std::vector<char> buffer;
    std::size_t used = 0;
    off_t length = 0; // bytes written to the file so far
    int fd = -1;
    // The target's folder, held open from openForWrite on: the temporary file is made and renamed in it,
    // and the commit needs nothing more once the new file is in place (no path to build, no allocation).
    int folder = -1;
    Mode mode = Replace;
    bool created = false; // written in place into a file this stream created: removed again on failure
    bool failed = false;
    int error = 0; // errno of the first failure

    // Records the first failure's errno, so that a caller still finds it after the clean-up.
    bool fail() {
        if (error == 0) error = errno;
        failed = true;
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

    bool openFolder() {
        const std::string name = folderOf(target);
        const std::size_t slash = target.rfind('/');
        targetName = slash == std::string::npos ? target : target.substr(slash + 1);
        // Read access lets the commit flush the folder; a folder the caller may only search still works.
        folder = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 && errno == EACCES) folder = ::open(name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        return folder >= 0;
    }

    // Creates the temporary file under a name that fits the folder's limit on name length: the target's
    // name, shortened where it must be, between "." and ".tmp-" with 12 random hexadecimal digits.
    bool createTemporary() {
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
            // 0666: the umask then decides the bits of a new file.
            fd =
                ::openat(folder, candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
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
    // read through `existingFd` (if any). False with errno set when it cannot be made or given them.
    bool openTemporary(const struct stat* existing, int existingFd) {
        if (!createTemporary()) return false;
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
        if (::fchmod(fd, existing->st_mode & 07777) != 0) {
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
    imp->created = false;
    imp->closeFolder();
    imp->target = followLinks(imp->path);
    if (imp->target.empty()) return false;
    struct stat st;
    if (::stat(imp->target.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        imp->mode = Imp::Replace;
        if (!imp->openFolder()) return false;
        if (imp->openTemporary(nullptr, -1)) return true;
        // No temporary file can be made here, though the name may be: the new file is written directly.
        const int cause = errno;
        imp->fd = ::openat(imp->folder, imp->targetName.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (imp->fd < 0) {
            if (errno == EEXIST) errno = cause;
            imp->closeFolder();
            return false;
        }
        imp->mode = Imp::InPlace;
        imp->created = true;
        return true;
    }
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // Opening the target for writing is the caller's permission check, made as open(2) makes it: a file the
    // caller may not write is never replaced, even where the folder would allow a rename over it.
    // Nothing is truncated yet.
    OwnedDescriptor existing(::open(imp->target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (existing.get() < 0) return false;
    if (!S_ISREG(st.st_mode)) {
        // A device or a FIFO cannot be replaced by a rename: write to it.
        imp->mode = Imp::Direct;
        imp->fd = existing.release();
        return true;
    }
    if (!imp->openFolder()) return false;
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
    if (imp->mode != Imp::Direct) ok = ok && (::fdatasync(imp->fd) == 0 || imp->fail());
    ok = (::close(imp->fd) == 0 || imp->fail()) && ok;
    imp->fd = -1;
    if (imp->mode == Imp::Replace)
        ok = ok &&
             (::renameat(imp->folder, imp->temporary.c_str(), imp->folder, imp->targetName.c_str()) == 0 ||
              imp->fail());
    if (!ok) {
        imp->discard();
        return imp->answerFailure();
    }
    // From here on the new file is in place: nothing may fail or allocate. The flush of the folder makes a
    // rename (or a new file's name) durable; the new file is in place whatever it answers.
    imp->temporary.clear();
    imp->created = false;
    if (imp->mode != Imp::Direct) (void)::fsync(imp->folder);
    imp->closeFolder();
    return true;
}

} // namespace veltrane::tessary::core::io
