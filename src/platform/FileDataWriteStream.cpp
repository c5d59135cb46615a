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

// The file a path finally names, symbolic links followed; empty for a loop of links.
std::string followLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        std::vector<char> link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) return std::string();
        std::string to(link.data(), static_cast<std::size_t>(n));
        path = (!to.empty() && to[0] == '/') ? to : folderOf(path) + "/" + to;
    }
    return std::string();
}

bool writeAll(int fd, const char* data, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

// Hidden: a nested class would otherwise share the exported visibility of its enclosing class.
struct __attribute__((visibility("hidden"))) FileDataWriteStream::Imp {
    std::string path;
    std::string target;    // the file replaced: path with links followed
    std::string temporary; // where the bytes go until the commit; empty when writing the target directly
    std::vector<char> buffer;
    std::size_t used = 0;
    int fd = -1;
    bool failed = false;

    bool flush() {
        if (failed) return false;
        if (used > 0 && !writeAll(fd, buffer.data(), used)) failed = true;
        used = 0;
        return !failed;
    }

    void discard() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (!temporary.empty()) ::unlink(temporary.c_str());
        temporary.clear();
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
            // Keep the owner where allowed, then the permission bits (chown may clear set-id bits).
            if (existing->st_uid != ::geteuid() || existing->st_gid != ::getegid()) {
                const int kept = ::fchown(fd, existing->st_uid, existing->st_gid);
                (void)kept; // only a privileged process may give a file away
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
    if (imp->fd >= 0 || imp->path.empty()) return false;
    imp->target = followLinks(imp->path);
    if (imp->target.empty()) return false;
    imp->used = 0;
    imp->failed = false;
    struct stat st;
    const bool exists = ::stat(imp->target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) return false;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a FIFO cannot be replaced by a rename: write to it.
        imp->fd = ::open(imp->target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        return imp->fd >= 0;
    }
    return imp->openTemporary(exists ? &st : nullptr);
}

unsigned FileDataWriteStream::write(const void* data, unsigned bytes) {
    if (imp->fd < 0 || imp->failed) return 0;
    const char* from = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < bytes) {
        if (imp->used == imp->buffer.size() && !imp->flush()) break;
        const std::size_t left = bytes - done;
        if (imp->used == 0 && left >= imp->buffer.size()) {
            // Large blocks go straight to the file.
            if (!writeAll(imp->fd, from + done, left)) {
                imp->failed = true;
                break;
            }
            done = bytes;
            break;
        }
        const std::size_t n = std::min(left, imp->buffer.size() - imp->used);
        std::memcpy(imp->buffer.data() + imp->used, from + done, n);
        imp->used += n;
        done += n;
    }
    return static_cast<unsigned>(done);
}

bool FileDataWriteStream::closeForWrite() {
    if (imp->fd < 0) return false;
    bool ok = imp->flush();
    if (imp->temporary.empty()) {
        ok = (::close(imp->fd) == 0) && ok;
        imp->fd = -1;
        return ok;
    }
    // fdatasync flushes the data and the size, all a rename needs to expose a complete file.
    ok = ok && ::fdatasync(imp->fd) == 0;
    ok = (::close(imp->fd) == 0) && ok;
    imp->fd = -1;
    ok = ok && ::rename(imp->temporary.c_str(), imp->target.c_str()) == 0;
    if (!ok) {
        imp->discard();
        return false;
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
