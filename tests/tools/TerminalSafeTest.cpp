// SPDX-License-Identifier: MIT
// The one escaping rule for what reaches a terminal, built from the tool's own source.

#include "Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tavrel_inspect::TerminalKept;
using tavrel_inspect::terminalSafe;

TEST(TerminalSafe, EscapesWhatActsOnATerminalAndKeepsTheRest) {
    struct Case {
        std::string text;
        TerminalKept kept;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"plain text, \\ and \"", TerminalKept::Nothing, "plain text, \\ and \""},
        // Ordinary non-ASCII: letters, an arrow, a joined emoji, a soft hyphen.
        {"\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 \xC2\xAD", TerminalKept::Nothing,
         "\xC3\xA9 \xE2\x86\x92 \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9 \xC2\xAD"},
        {"\033[2J\a\x7F", TerminalKept::Nothing, "\\u001b[2J\\u0007\\u007f"},
        {"a\nb\tc\r", TerminalKept::Nothing, "a\\u000ab\\u0009c\\u000d"},
        {"a\nb\tc\r", TerminalKept::Layout, "a\nb\tc\\u000d"},
        // C1: CSI, NEL, the last.
        {"\xC2\x9B"
         "2J\xC2\x85\xC2\x9F",
         TerminalKept::Layout, "\\u009b2J\\u0085\\u009f"},
        // The bidirectional controls and the line and paragraph separators.
        {"\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xAA\xE2\x80\xAE\xE2\x81\xA6\xE2\x81\xA9\xE2\x80\xA8\xE2"
         "\x80\xA9",
         TerminalKept::Nothing, "\\u061c\\u200e\\u200f\\u202a\\u202e\\u2066\\u2069\\u2028\\u2029"},
        // Not UTF-8: a stray byte, a lone continuation, a cut sequence, an overlong form, a surrogate, past
        // U+10FFFF; each byte by itself, and what follows it is read again.
        {"\xFF"
         "a\x80\xE2\x80"
         "b\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80",
         TerminalKept::Nothing, "\\xffa\\x80\\xe2\\x80b\\xc0\\x80\\xed\\xa0\\x80\\xf4\\x90\\x80\\x80"},
        {"\xE2\x80", TerminalKept::Nothing, "\\xe2\\x80"},
        // Colours pass only where asked for, and only as colours.
        {"\033[1;32mx\033[0m", TerminalKept::LayoutAndColours, "\033[1;32mx\033[0m"},
        {"\033[1;32mx\033[0m", TerminalKept::Layout, "\\u001b[1;32mx\\u001b[0m"},
        {"\033[2J\033]0;t\a\033[31", TerminalKept::LayoutAndColours,
         "\\u001b[2J\\u001b]0;t\\u0007\\u001b[31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        const std::string shown = terminalSafe(c.text, c.kept);
        EXPECT_EQ(shown, c.shown);
        // What is safe stays as it is: a message escaped twice reads the same.
        EXPECT_EQ(terminalSafe(shown, c.kept), shown);
    }
    const std::string zero("a\0b", 3);
    EXPECT_EQ(terminalSafe(zero.data(), zero.size()), "a\\u0000b");
}

} // namespace
