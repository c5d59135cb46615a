// SPDX-License-Identifier: MIT
#include "SequenceAlignment.h"

#include <algorithm>
#include <cstdint>

namespace tavrel_inspect {

namespace {

constexpr std::uint32_t none = UINT32_MAX;
// Equal pairs allowed per element of the two sequences, and the reach of the bounded matching: the k-th
// occurrence meets the (k - reach)-th to (k + reach)-th, so a shift by a few places is still found.
constexpr std::size_t pairsPerElement = 8;
constexpr std::size_t reach = 2;

struct Occurrence {
    std::size_t key;
    std::uint32_t index;
    bool operator<(const Occurrence& other) const {
        return key != other.key ? key < other.key : index < other.index;
    }
};

std::vector<Occurrence> sortedOccurrences(const std::vector<std::size_t>& keys, std::size_t from,
                                          std::size_t to) {
    std::vector<Occurrence> list;
    list.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) list.push_back({keys[i], static_cast<std::uint32_t>(i)});
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

std::vector<std::pair<std::size_t, std::size_t>>
commonSubsequence(const std::vector<std::size_t>& a, const std::vector<std::size_t>& b, bool& bounded) {
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    bounded = false;
    if (a.empty() || b.empty()) return pairs;
    std::size_t start = 0;
    while (start < a.size() && start < b.size() && a[start] == b[start]) {
        pairs.emplace_back(start, start);
        ++start;
    }
    std::size_t endA = a.size(), endB = b.size();
    while (endA > start && endB > start && a[endA - 1] == b[endB - 1]) --endA, --endB;

    // The middle of b sorted by key, so that each key's positions are one ascending run.
    const std::vector<Occurrence> inB = sortedOccurrences(b, start, endB);
    const auto run = [&inB](std::size_t key) {
        const auto first = std::lower_bound(inB.begin(), inB.end(), Occurrence{key, 0});
        auto last = first;
        while (last != inB.end() && last->key == key) ++last;
        return std::make_pair(first - inB.begin(), last - inB.begin());
    };
    // Each element's run in b and its occurrence among equal keys of a (a's middle sorted the same way).
    std::vector<std::uint32_t> runStart(endA - start, none), runLength(endA - start, 0),
        occurrence(endA - start);
    {
        const std::vector<Occurrence> inA = sortedOccurrences(a, start, endA);
        std::size_t k = 0;
        for (std::size_t p = 0; p < inA.size(); ++p) {
            k = p > 0 && inA[p].key == inA[p - 1].key ? k + 1 : 0;
            occurrence[inA[p].index - start] = static_cast<std::uint32_t>(k);
            // The run is looked up once per key.
            if (k == 0) {
                const auto [first, last] = run(inA[p].key);
                runStart[inA[p].index - start] = static_cast<std::uint32_t>(first);
                runLength[inA[p].index - start] = static_cast<std::uint32_t>(last - first);
            } else {
                runStart[inA[p].index - start] = runStart[inA[p - 1].index - start];
                runLength[inA[p].index - start] = runLength[inA[p - 1].index - start];
            }
        }
    }
    std::size_t equalPairs = 0;
    for (std::uint32_t length : runLength) equalPairs += length;
    bounded = equalPairs > pairsPerElement * (a.size() + b.size() - 2 * start) + 64;

    // thresholds[k]: the smallest b index that ends a common subsequence of length k + 1 so far; links
    // remember each step so that the pairs can be read back.
    struct Link {
        std::uint32_t i, j, previous;
    };
    std::vector<Link> links;
    std::vector<std::uint32_t> thresholds, ends;
    const auto extend = [&](std::uint32_t i, std::uint32_t j) {
        const auto k = static_cast<std::size_t>(std::lower_bound(thresholds.begin(), thresholds.end(), j) -
                                                thresholds.begin());
        links.push_back({i, j, k == 0 ? none : ends[k - 1]});
        const auto link = static_cast<std::uint32_t>(links.size() - 1);
        if (k == thresholds.size()) {
            thresholds.push_back(j);
            ends.push_back(link);
        } else {
            thresholds[k] = j;
            ends[k] = link;
        }
    };
    for (std::size_t i = start; i < endA; ++i) {
        const std::size_t at = i - start;
        if (runLength[at] == 0) continue;
        std::size_t first = 0, last = runLength[at];
        if (bounded) {
            const std::size_t k = occurrence[at];
            first = k > reach ? k - reach : 0;
            last = std::min<std::size_t>(last, k + reach + 1);
        }
        // From the back, so that one element of `a` never takes two places.
        for (std::size_t p = last; p-- > first;)
            extend(static_cast<std::uint32_t>(i), inB[runStart[at] + p].index);
    }
    const std::size_t middle = pairs.size();
    for (std::uint32_t at = ends.empty() ? none : ends.back(); at != none; at = links[at].previous)
        pairs.emplace_back(links[at].i, links[at].j);
    std::reverse(pairs.begin() + static_cast<std::ptrdiff_t>(middle), pairs.end());
    for (std::size_t i = endA, j = endB; i < a.size(); ++i, ++j) pairs.emplace_back(i, j);
    return pairs;
}

} // namespace tavrel_inspect
