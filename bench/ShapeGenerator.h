// SPDX-License-Identifier: MIT
#pragma once

// Documents of the shapes that once made an operation grow faster than its input: one node with many
// properties, many sections of one identifier, a message with many members, deep chains, long runs of
// equal or nameless siblings, shuffled siblings, many duplicate keys, many messages, long texts, a
// realistic design, and for the tree view and removal many sections of one property each, children with
// subtrees and messages with arguments. Each shape has two sides, A and B, for the diff: B is A with the
// change the shape is about (shifted, shuffled, edited), or the same text where the shape is about reading.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tavrel_bench {

struct Shape {
    const char* name;
    const char* what;
};
const std::vector<Shape>& shapes();

// The text of `shape` with `units` repetitions of what the shape repeats; empty for an unknown shape.
std::string shapeText(const std::string& shape, std::size_t units, bool sideB, std::uint64_t seed);
// The units that give about `bytes` of text.
std::size_t shapeUnitsFor(const std::string& shape, std::size_t bytes);

} // namespace tavrel_bench
