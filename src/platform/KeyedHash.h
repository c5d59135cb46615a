// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace veltrane::tessary::tavrel {

// SipHash-1-3 under a key drawn once per process: a document cannot choose texts that share the slots of
// a table hashed with it, as it can against an unseeded hash, whose values anyone can compute ahead.
class KeyedHash {
public:
    // The process's hash, its key drawn on the first call; throws std::bad_alloc when the kernel gives
    // no random bytes (the next call tries again).
    static const KeyedHash& process();

    std::uint64_t operator()(const char* data, std::size_t length) const noexcept;

private:
    KeyedHash();

    std::uint64_t key[2];
};

} // namespace veltrane::tessary::tavrel
