// SPDX-License-Identifier: MIT
#include "platform/GuidSource.h"

#include "platform/RandomSource.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <pthread.h>
#include <sys/random.h>

namespace veltrane::tessary::tavrel {

namespace {

// Turns kernel randomness into version 4 UUID text, drawing it through a 4096-byte buffer per
// thread so that most requests need no system call and no lock.
struct RandomBuffer {
    unsigned char bytes[4096];
    std::size_t next = sizeof bytes; // empty
};

thread_local RandomBuffer buffer;

// A fork copies the buffer, so parent and child would otherwise hand out the same bytes. Only the
// forking thread lives on in the child, hence one buffer to empty.
void forgetBufferInChild() { buffer.next = sizeof buffer.bytes; }

void refill() {
    static const int registered = pthread_atfork(nullptr, nullptr, forgetBufferInChild);
    (void)registered;
    std::size_t got = 0;
    while (got < sizeof buffer.bytes) {
        const ssize_t n = getrandom(buffer.bytes + got, sizeof buffer.bytes - got, 0);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            // Without randomness no GUID can be made: fail like an allocation.
            throw std::bad_alloc();
        }
    }
    // Set only once the block is full: after a throw the buffer still counts as empty.
    buffer.next = 0;
}

} // namespace

// A request may span a refill: with next at 4090, 16 bytes come as 6, then 10 from the new block.
void randomBytes(unsigned char* out, std::size_t count) {
    while (count > 0) {
        if (buffer.next == sizeof buffer.bytes) refill();
        const std::size_t n = std::min(count, sizeof buffer.bytes - buffer.next);
        std::memcpy(out, buffer.bytes + buffer.next, n);
        buffer.next += n;
        out += n;
        count -= n;
    }
}

core::string::UTF8String createGUID() {
    unsigned char b[16];
    randomBytes(b, sizeof b);
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40); // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    static const char hex[] = "0123456789abcdef";
    char text[36];
    std::size_t at = 0;
    for (int i = 0; i < 16; ++i) {
        // Four dashes and 32 digits fill text exactly, with no terminator, so its length is passed
        // on.
        if (i == 4 || i == 6 || i == 8 || i == 10) text[at++] = '-';
        text[at++] = hex[b[i] >> 4];
        text[at++] = hex[b[i] & 0x0F];
    }
    return core::string::UTF8String(text, sizeof text);
}

} // namespace veltrane::tessary::tavrel
