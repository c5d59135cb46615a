// SPDX-License-Identifier: MIT
#include "platform/KeyedHash.h"

#include "platform/RandomSource.h"

#include <cstring>

namespace veltrane::tessary::tavrel {

namespace {

// Hashes bytes with SipHash-1-3, mixing them a 64-bit word at a time into four words set up from
// the process's random key. The call operator absorbs the whole words, then one last word of
// leftover bytes and length, and ends with three more rounds. Rotations must stay within 1 to 63,
// since a shift by 64 is undefined.
inline std::uint64_t rotate(std::uint64_t x, int by) { return (x << by) | (x >> (64 - by)); }

struct State {
    std::uint64_t v0, v1, v2, v3;

    void round() {
        v0 += v1;
        v1 = rotate(v1, 13);
        v1 ^= v0;
        v0 = rotate(v0, 32);
        v2 += v3;
        v3 = rotate(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotate(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotate(v1, 17);
        v1 ^= v2;
        v2 = rotate(v2, 32);
    }
    void absorb(std::uint64_t word) {
        v3 ^= word;
        round();
        v0 ^= word;
    }
};

} // namespace

const KeyedHash& KeyedHash::process() {
    static const KeyedHash hash;
    return hash;
}

KeyedHash::KeyedHash() {
    unsigned char bytes[sizeof key];
    randomBytes(bytes, sizeof bytes);
    std::memcpy(key, bytes, sizeof key);
}

std::uint64_t KeyedHash::operator()(const char* data, std::size_t length) const noexcept {
    State s{key[0] ^ 0x736f6d6570736575u, key[1] ^ 0x646f72616e646f6du, key[0] ^ 0x6c7967656e657261u,
            key[1] ^ 0x7465646279746573u};
    // Rounds down to whole words: of 13 bytes, 8 go through the loop and 5 are left for the last
    // word.
    const char* const end = data + (length & ~std::size_t(7));
    for (; data != end; data += 8) {
        std::uint64_t word;
        // Copied, as the text need not be aligned for a 64-bit read.
        std::memcpy(&word, data, sizeof word);
        s.absorb(word);
    }
    // The last bytes, little end first, under the length's low byte.
    std::uint64_t last = static_cast<std::uint64_t>(length) << 56;
    // At most 7 bytes fill bits 0 to 55, so the length above them stays intact.
    for (std::size_t i = 0; i < (length & 7); ++i)
        last |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    s.absorb(last);
    s.v2 ^= 0xff;
    s.round();
    s.round();
    s.round();
    return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

} // namespace veltrane::tessary::tavrel
