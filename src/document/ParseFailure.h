// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/DocumentError.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace veltrane::tessary::tavrel {

// Where and why a text failed to parse, computed from the text and the stop position parseDocument gave.
struct ParseFailure {
    DocumentError code;  // NotJSON or TooDeep
    std::int64_t line;   // from 1
    std::int64_t column; // from 1, in UTF-8 characters
    std::int64_t offset; // bytes from the start of the text
    std::string what;    // the message after "name:line:column: "
};

ParseFailure describeParseFailure(const char* text, std::size_t length, const char* stop);

// The system's text for `number` (thread-safe); "unknown error" for 0.
std::string systemErrorText(int number);

} // namespace veltrane::tessary::tavrel
