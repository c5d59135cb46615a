// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace tavrel_inspect {

// A longest common subsequence of two sequences of keys: the pairs (index in `a`, index in `b`) of equal
// keys, both indices increasing. Common ends are paired first, and the rest by Hunt and Szymanski's method,
// whose cost grows with the number of equal pairs rather than with the product of the lengths; when the
// rest holds too many equal pairs (a long run of one key), each key's k-th occurrence in `a` may pair only
// with its k-th in `b`, which keeps the cost near-linear.
std::vector<std::pair<std::size_t, std::size_t>> commonSubsequence(const std::vector<std::size_t>& a,
                                                                   const std::vector<std::size_t>& b);

} // namespace tavrel_inspect
