// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavrel_inspect {

// Where the parts that findings name stand in a JSON text, for results that show them at their line: a
// member at its key, an element at its value. Each object and array on the way is listed once, when a
// path first goes through it, and the listing as a whole reads no more than a few times the text, so that
// a document with many findings, or nested deeply, costs time in proportion to its size; past that, or for
// a path the text does not hold, there is no position.
class TextPositions {
public:
    // `text` without a byte-order mark, as the library reads it; it must outlive this object.
    explicit TextPositions(const std::string& text);
    // The line and column (both from 1, the column in UTF-8 characters) of the part at `path`; false when
    // it is not known.
    bool locate(const std::string& path, std::int64_t& line, std::int64_t& column);

private:
    struct Part {
        std::string key; // decoded; empty for an array's element
        bool member;
        std::size_t start; // of the key for a member, of the value for an element
        std::size_t value;
    };
    const std::vector<Part>* partsOf(std::size_t container);
    bool skipValue(std::size_t& at);
    bool readKey(std::size_t& at, std::string& key);
    void skipSpace(std::size_t& at) const;

    const std::string& text;
    std::unordered_map<std::size_t, std::vector<Part>> containers;
    std::size_t budget;
    // The line and column at every 4096th byte read so far, so that an offset's position is counted from
    // the mark before it and no line, however long (a written document is one line), is read twice.
    struct Mark {
        std::size_t offset;
        std::int64_t line, column;
    };
    void advance(Mark& mark, std::size_t to) const;
    std::vector<Mark> marks{{0, 1, 1}};
};

} // namespace tavrel_inspect
