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

} // namespace

// Hidden: a nested class would otherwise share the exported visibility of its enclosing class.
struct __attribute__((visibility("hidden"))) FileDataWriteStream::Imp {
    enum Mode {
        Replace, // into the temporary file, renamed over the target at the commit
        InPlace, // over the target's own bytes, cut to the new length at the commit
        Direct   // into a device or a FIFO
    };

    std::string path;
    std::string target;    // the file written: path with links followed
    std::string temporary; // the temporary file while it exists
    std::vector<char> buffer;
    std::size_t used = 0;
    off_t length = 0; // bytes written to the file so far
    int fd = -1;
    Mode mode = Replace;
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
        if (!temporary.empty()) ::unlink(temporary.c_str());
        temporary.clear();
        errno = kept;
    }

    bool openTemporary(const struct stat* existing) {
        const std::string folder = folderOf(target);
        const std::size_t slash = target.rfind('/');
        const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
        for (int attempt = 0; attempt < 16; ++attempt) {
            unsigned char random[6];
            tavrel::randomBytes(random, sizeof random);
            std::string candidate = folder + "/." + name + ".tmp-";
            static const char hex[] = "0123456789abcdef";
            for (unsigned char b : random) {
                candidate.push_back(hex[b >> 4]);
                candidate.push_back(hex[b & 0x0F]);
            }
            // 0666: the umask then decides the bits of a new file.
            fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd >= 0) {
                temporary = std::move(candidate);
                break;
            }
            if (errno != EEXIST) return false;
        }
        if (fd < 0) return false;
        if (existing) {
            // Keep the owner, then the permission bits (chown may clear set-id bits). A replacement that
            // cannot keep the owner (only a privileged process may give a file away) would hand someone
            // else's file to the caller: EPERM then sends the save in place.
            if ((existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) &&
                ::fchown(fd, existing->st_uid, existing->st_gid) != 0) {
                discard();
                errno = EPERM;
                return false;
            }
            if (::fchmod(fd, existing->st_mode & 07777) != 0) {
                discard();
                return false;
            }
        }
        return true;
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
    imp->target = followLinks(imp->path);
    if (imp->target.empty()) return false;
    struct stat st;
    if (::stat(imp->target.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        imp->mode = Imp::Replace;
        return imp->openTemporary(nullptr);
    }
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    // Opening the target for writing is the caller's permission check, made as open(2) makes it: a file the
    // caller may not write is never replaced, even where the folder would allow a rename over it.
    // Nothing is truncated yet.
    const int existing = ::open(imp->target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (existing < 0) return false;
    if (!S_ISREG(st.st_mode)) {
        // A device or a FIFO cannot be replaced by a rename: write to it.
        imp->mode = Imp::Direct;
        imp->fd = existing;
        return true;
    }
    // A file with other hard links is written in place, so that every link sees the new document. So is a
    // file in a folder where no temporary file can be made. Neither is crash-safe.
    if (st.st_nlink <= 1) {
        imp->mode = Imp::Replace;
        if (imp->openTemporary(&st)) {
            ::close(existing);
            return true;
        }
        if (errno != EACCES && errno != EPERM) {
            const int cause = errno;
            ::close(existing);
            errno = cause;
            return false;
        }
    }
    imp->mode = Imp::InPlace;
    imp->fd = existing;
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
    if (imp->mode != Imp::Replace) return ok || imp->answerFailure();
    ok = ok && (::rename(imp->temporary.c_str(), imp->target.c_str()) == 0 || imp->fail());
    if (!ok) {
        imp->discard();
        return imp->answerFailure();
    }
    imp->temporary.clear();
    // Make the rename itself durable. The new file is in place whatever this answers.
    const int folder = ::open(folderOf(imp->target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        (void)::fsync(folder);
        ::close(folder);
    }
    return true;
}

} // namespace veltrane::tessary::core::io
