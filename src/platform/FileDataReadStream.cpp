// SPDX-License-Identifier: MIT
#include <tavrel/FileDataReadStream.h>

#include "platform/NativePath.h"
#include "platform/ReadInterrupt.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace veltrane::tessary::core::io {

namespace {
thread_local ReadInterruptCheck interruptCheck = nullptr;
} // namespace

ReadInterruptCheck setReadInterruptCheck(ReadInterruptCheck check) {
    return std::exchange(interruptCheck, check);
}

// Hidden: a nested class would otherwise share the exported visibility of its enclosing class.
struct __attribute__((visibility("hidden"))) FileDataReadStream::Imp {
    std::string path;
    std::vector<char> buffer;
    std::size_t begin = 0; // unread bytes are buffer[begin, end)
    std::size_t end = 0;
    int fd = -1;
    bool failed = false;
    bool atEnd = false;

    // One read(2) into `to`, retried on EINTR unless the thread's interrupt check ends it; 0 at the end of
    // the file or on an error.
    std::size_t readSome(char* to, std::size_t count) {
        for (;;) {
            const ssize_t n = ::read(fd, to, count);
            if (n > 0) return static_cast<std::size_t>(n);
            if (n < 0 && errno == EINTR) {
                if (!interruptCheck || !interruptCheck()) continue;
                errno = EINTR; // the check may have changed it
            }
            if (n < 0) failed = true;
            atEnd = true;
            return 0;
        }
    }

    bool fill() {
        if (begin < end) return true;
        if (fd < 0 || atEnd) return false;
        begin = 0;
        end = readSome(buffer.data(), buffer.size());
        return end > 0;
    }
};

FileDataReadStream::FileDataReadStream(const wchar_t* path, unsigned size) : imp(new Imp) {
    imp->path = nativePath(path);
    imp->buffer.resize(size ? size : 1);
}

FileDataReadStream::~FileDataReadStream() {
    if (imp->fd >= 0) ::close(imp->fd);
    delete imp;
}

bool FileDataReadStream::openForRead() {
    if (imp->fd >= 0 || imp->path.empty()) {
        errno = imp->fd >= 0 ? EBUSY : ENOENT;
        return false;
    }
    const int fd = ::open(imp->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // A folder opens for reading but holds no text: EISDIR, as read(2) would say.
    const int cause = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (cause != 0) {
        ::close(fd);
        errno = cause;
        return false;
    }
    imp->fd = fd;
    imp->begin = imp->end = 0;
    imp->failed = imp->atEnd = false;
    return true;
}

bool FileDataReadStream::availableToRead() { return imp->fill(); }

unsigned FileDataReadStream::read(void* buffer, unsigned size) {
    char* to = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        if (imp->begin < imp->end) {
            const std::size_t n = std::min<std::size_t>(size - done, imp->end - imp->begin);
            std::memcpy(to + done, imp->buffer.data() + imp->begin, n);
            imp->begin += n;
            done += n;
        } else if (size - done >= imp->buffer.size()) {
            // Large requests bypass the buffer.
            if (imp->fd < 0 || imp->atEnd) break;
            const std::size_t n = imp->readSome(to + done, size - done);
            if (n == 0) break;
            done += n;
        } else if (!imp->fill()) {
            break;
        }
    }
    return static_cast<unsigned>(done);
}

bool FileDataReadStream::closeForRead() {
    if (imp->fd < 0) return false;
    const bool closed = ::close(imp->fd) == 0;
    imp->fd = -1;
    return closed && !imp->failed;
}

} // namespace veltrane::tessary::core::io
