// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace veltrane::tessary::tavrel {

/// Why Tavrel::openForRead, close or toJSON last answered false (Tavrel::getError); None after a success.
enum class DocumentError : std::int32_t {
    None = 0,        ///< The last call succeeded (or none was made).
    CannotRead = 1,  ///< The file could not be opened or read; the message holds the system's error text.
    NotJSON = 2,     ///< The text is not JSON; Tavrel::getErrorPosition gives where parsing stopped.
    NotAnObject = 3, ///< The text is JSON, but its top-level value is not an object.
    TooDeep = 4,     ///< The text, or the tree to be written, nests deeper than the JSON library reads.
    NoFilePath = 5,  ///< No file to use: a document made from a JSON text, or given an empty file path.
    CannotWrite =
        6, ///< The file could not be written or replaced; the message holds the system's error text.
    OutOfMemory = 7, ///< Memory ran out; the call threw std::bad_alloc, as every allocation failure does.
    TooLarge = 8,    ///< The file is longer than Tavrel::setReadLimit allows; the message names the limit.
    NodeDropped = 9  ///< Nothing was written: readers would drop a node of the tree (its "type" or "role"
                     ///< attribute names no node kind); the message gives the node's path and name.
};

} // namespace veltrane::tessary::tavrel
