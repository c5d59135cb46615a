// SPDX-License-Identifier: MIT
#include "document/FileText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

using veltrane::tessary::tavrel::FileText;

namespace {

// Writes `total` bytes in pieces of `piece`, the way a file is read in chunks; byte i is 'a' + i % 23.
void fill(FileText& text, std::size_t total, std::size_t piece) {
    // The last piece may be shorter: 5000 bytes in pieces of 7 take 714 full pieces and one of 2.
    for (std::size_t done = 0; done < total;) {
        const std::size_t count = std::min(piece, total - done);
        // Room is asked for first, then filled, and only `add` counts the bytes as text. The
        // pointer is fetched anew in each round.
        char* room = text.room(count);
        // The letter depends on the position in the whole text, so a piece that is lost, repeated
        // or misplaced breaks the pattern.
        for (std::size_t i = 0; i < count; ++i) room[i] = static_cast<char>('a' + (done + i) % 23);
        text.add(count);
        done += count;
    }
}

bool holds(const FileText& text, std::size_t total) {
    // The order matters: length and pointer are checked before the ending zero is read at index
    // `total`.
    if (text.length() != total || !text.text() || text.text()[total] != '\0') return false;
    for (std::size_t i = 0; i < total; ++i)
        if (text.text()[i] != static_cast<char>('a' + i % 23)) return false;
    return true;
}

TEST(FileText, GrowsPieceByPieceKeepingEveryByteAndTheEndingZero) {
    // Within the first mapping, across many doublings, and in pieces of odd and of large sizes.
    const std::pair<std::size_t, std::size_t> cases[] = {{1, 1},
                                                         {5000, 7},
                                                         {64 * 1024 - 1, 16384},
                                                         {64 * 1024, 16384},
                                                         {3 * 1024 * 1024 + 5, 16384},
                                                         {9 * 1024 * 1024, 1000003}};
    for (const auto& [total, piece] : cases) {
        FileText text;
        fill(text, total, piece);
        EXPECT_TRUE(holds(text, total)) << total << " in pieces of " << piece;
        // Fitting must change neither the bytes nor the ending zero.
        text.fit();
        EXPECT_TRUE(holds(text, total)) << total << " after fit";
        // The text still grows after it was fitted.
        char* room = text.room(20000);
        std::memset(room, 'x', 20000);
        text.add(20000);
        EXPECT_EQ(text.length(), total + 20000);
        EXPECT_EQ(text.text()[total + 19999], 'x');
        // The last byte from before the growth must survive it; this needs a `total` of at least
        // 1.
        EXPECT_EQ(text.text()[total - 1], static_cast<char>('a' + (total - 1) % 23));
    }
}

// A text that holds nothing answers a null pointer, not an empty string, whether it is new, moved
// from or cleared.
TEST(FileText, MovesItsPagesAndClearsToNothing) {
    FileText text;
    EXPECT_EQ(text.text(), nullptr);
    fill(text, 200000, 16384);
    FileText moved(std::move(text));
    EXPECT_EQ(text.text(), nullptr);
    EXPECT_TRUE(holds(moved, 200000));
    FileText assigned;
    fill(assigned, 10, 10);
    // The target already holds 10 bytes, so the assignment has to replace content and not just
    // fill an empty object.
    assigned = std::move(moved);
    EXPECT_TRUE(holds(assigned, 200000));
    assigned.clear();
    EXPECT_EQ(assigned.text(), nullptr);
    EXPECT_EQ(assigned.length(), 0U);
}

} // namespace
