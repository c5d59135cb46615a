// SPDX-License-Identifier: MIT
#include "SequenceAlignment.h"

#include <algorithm>
#include <unordered_map>

namespace tavrel_inspect {

namespace {

constexpr std::size_t mostEqualPairs = std::size_t{1} << 22;
constexpr std::size_t none = static_cast<std::size_t>(-1);

} // namespace

std::vector<std::pair<std::size_t, std::size_t>> commonSubsequence(const std::vector<std::size_t>& a,
                                                                   const std::vector<std::size_t>& b) {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    std::size_t start = 0;
    while (start < a.size() && start < b.size() && a[start] == b[start]) {
        pairs.emplace_back(start, start);
        ++start;
    }
    std::size_t endA = a.size(), endB = b.size();
    while (endA > start && endB > start && a[endA - 1] == b[endB - 1]) --endA, --endB;

    // Positions in b of each key, ascending.
    std::unordered_map<std::size_t, std::vector<std::size_t>> positions;
    for (std::size_t j = start; j < endB; ++j) positions[b[j]].push_back(j);
    std::size_t equalPairs = 0;
    for (std::size_t i = start; i < endA; ++i) {
        const auto found = positions.find(a[i]);
        if (found != positions.end()) equalPairs += found->second.size();
    }
    const bool byOccurrence = equalPairs > mostEqualPairs;
    std::unordered_map<std::size_t, std::size_t> occurrence;

    // thresholds[k]: the smallest b index that ends a common subsequence of length k + 1 so far; links
    // remember each step so that the pairs can be read back.
    struct Link {
        std::size_t i, j, previous;
    };
    std::vector<Link> links;
    std::vector<std::size_t> thresholds, ends;
    const auto extend = [&](std::size_t i, std::size_t j) {
        const std::size_t k = static_cast<std::size_t>(
            std::lower_bound(thresholds.begin(), thresholds.end(), j) - thresholds.begin());
        links.push_back({i, j, k == 0 ? none : ends[k - 1]});
        if (k == thresholds.size()) {
            thresholds.push_back(j);
            ends.push_back(links.size() - 1);
        } else {
            thresholds[k] = j;
            ends[k] = links.size() - 1;
        }
    };
    for (std::size_t i = start; i < endA; ++i) {
        const auto found = positions.find(a[i]);
        if (found == positions.end()) continue;
        const std::vector<std::size_t>& list = found->second;
        if (byOccurrence) {
            const std::size_t k = occurrence[a[i]]++;
            if (k < list.size()) extend(i, list[k]);
            continue;
        }
        // From the back, so that one element of `a` never takes two places.
        for (auto j = list.rbegin(); j != list.rend(); ++j) extend(i, *j);
    }
    const std::size_t middle = pairs.size();
    for (std::size_t at = ends.empty() ? none : ends.back(); at != none; at = links[at].previous)
        pairs.emplace_back(links[at].i, links[at].j);
    std::reverse(pairs.begin() + static_cast<std::ptrdiff_t>(middle), pairs.end());
    for (std::size_t i = endA, j = endB; i < a.size(); ++i, ++j) pairs.emplace_back(i, j);
    return pairs;
}

} // namespace tavrel_inspect
