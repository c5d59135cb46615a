// SPDX-License-Identifier: MIT
#pragma once

#include <tavrel/UTF8String.h>

#include <cjson/cJSON.h>

#include <new>
#include <string>

namespace tavrel_inspect {

// `text` between quotation marks, escaped as in JSON; control characters are always escaped, so a document
// cannot send escape sequences to the terminal.
std::string quoted(const char* text, std::size_t length);
std::string quoted(const veltrane::tessary::core::string::UTF8String& text);
// `text` without quotation marks, control characters escaped.
std::string plain(const char* text, std::size_t length);
// What terminalSafe leaves as it is besides the printable characters.
enum class TerminalKept {
    Nothing,         // a name inside a message: every control escaped
    Layout,          // a message: its line breaks and tabs
    LayoutAndColours // the tool's own output: also its colours (ESC [ digits and ';' m)
};
// `text` as it may reach a terminal, as ls and git show names: control characters (C0, DEL, C1), the
// bidirectional controls (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) and the line and paragraph
// separators as \u escapes (\u001b, \u009b, \u202e), each byte that is not part of valid UTF-8 as a \x
// escape (\xff); what `kept` names and every other character as it is. Backslashes stay as they are, so
// the text of a text already made safe is the same again.
std::string terminalSafe(const char* text, std::size_t length, TerminalKept kept = TerminalKept::Nothing);
std::string terminalSafe(const std::string& text, TerminalKept kept = TerminalKept::Nothing);
// What cJSON made: it answers a failed allocation with null, and the tool then fails whole with "out of
// memory" (std::bad_alloc, which main reports), as the library does, rather than show a part it could not
// make.
template <typename T> T* made(T* allocated) {
    if (!allocated) throw std::bad_alloc();
    return allocated;
}
// A number as the library's writer gives it; NaN and ±Infinity by name.
std::string numberText(double value);
// The JSON items below throw std::bad_alloc where cJSON could not allocate, as the library does.
// A JSON item that prints `value` as the library's writer does (cJSON's own number item would print some
// doubles with digits lost).
cJSON* numberItem(double value);
// Makes every number below `item` print as the library's writer prints it: a raw item of that text, which
// keeps the number's valuedouble.
void writeNumbersAsTheLibrary(cJSON* item);
// A JSON item as compact JSON, at most about `limit` bytes ("..." marks a cut).
std::string itemText(const cJSON* item, std::size_t limit = 72);

} // namespace tavrel_inspect
