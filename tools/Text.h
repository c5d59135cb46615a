// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/UTF8String.h>

#include <cjson/cJSON.h>

#include <string>

namespace tavrel_inspect {

// `text` between quotation marks, escaped as in JSON; control characters are always escaped, so a document
// cannot send escape sequences to the terminal.
std::string quoted(const char* text, std::size_t length);
std::string quoted(const veltrane::tessary::core::string::UTF8String& text);
// `text` without quotation marks, control characters escaped.
std::string plain(const char* text, std::size_t length);
// A number as the library's writer gives it; NaN and ±Infinity by name.
std::string numberText(double value);
// A JSON item that prints `value` as the library's writer does (cJSON's own number item would print some
// doubles with digits lost).
cJSON* numberItem(double value);
// Makes every number below `item` print as the library's writer prints it.
void writeNumbersAsTheLibrary(cJSON* item);
// A JSON item as compact JSON, at most about `limit` bytes ("..." marks a cut).
std::string itemText(const cJSON* item, std::size_t limit = 72);

} // namespace tavrel_inspect
