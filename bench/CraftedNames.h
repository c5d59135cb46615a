// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

namespace tavrel_bench {

// A design whose root holds `count` number properties in one section, each named by ten letters. The
// crafted names are those of the sequence whose std::hash, cut to the slots of a table of twice the count,
// falls in its first 2048 slots: what an index taking the low bits of an unseeded hash probes through one
// after another. The ordinary names are the first of the same sequence, so both texts are the same size.
std::string namesDocument(std::size_t count, bool crafted);

} // namespace tavrel_bench
