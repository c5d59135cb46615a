// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tavrel_inspect {

// A longest common subsequence of two sequences of keys: the pairs (index in `a`, index in `b`) of equal
// keys, both indices increasing. Common ends are paired first, and the rest by Hunt and Szymanski's method,
// whose cost grows with the number of equal pairs rather than with the product of the lengths. The equal
// pairs looked at are bounded by a small multiple of the lengths: beyond it (long runs of one key, as in
// nameless or alternating siblings) each key's k-th occurrence in `a` may pair only with its occurrences
// near the k-th in `b`, and `bounded` is set. Time O((n + m) log(n + m)), memory O(n + m) either way.
std::vector<std::pair<std::size_t, std::size_t>>
commonSubsequence(const std::vector<std::size_t>& a, const std::vector<std::size_t>& b, bool& bounded);

} // namespace tavrel_inspect
