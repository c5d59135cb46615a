// SPDX-License-Identifier: MIT
#include "tree/BlockArena.h"
#include "platform/MemoryPages.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace veltrane::tessary::tavrel;
using veltrane::tessary::core::string::UTF8String;

namespace {

// Recycled blocks wait in lists by rounded size. Requests for 33, 37 and 40 bytes share one list,
// while 48 belongs to another and must not be served from it.
TEST(BlockArena, ARecycledBlockServesTheNextAllocationOfItsSizeOnly) {
    BlockArena arena;
    void* a = arena.allocate(40);
    void* b = arena.allocate(40);
    arena.recycle(a, 40);
    arena.recycle(b, 37); // rounds to the same size
    // Asked for while both smaller blocks are waiting, so that a wrong match would have something
    // to return.
    void* other = arena.allocate(48);
    EXPECT_NE(other, a);
    EXPECT_NE(other, b);
    // Last recycled, first served; then the arena's fresh memory again.
    EXPECT_EQ(arena.allocate(40), b);
    EXPECT_EQ(arena.allocate(33), a);
    // Both recycled blocks are in use again by now. Handing either out a second time would give
    // two owners the same memory.
    void* fresh = arena.allocate(40);
    EXPECT_NE(fresh, a);
    EXPECT_NE(fresh, b);
}

TEST(BlockArena, BlocksLargerThanTheRecycledSizesAreNotTakenBack) {
    BlockArena arena;
    void* large = arena.allocate(1024);
    // The call is accepted for a block of this size, but the next request of the same size must
    // not get the block back.
    arena.recycle(large, 1024);
    EXPECT_NE(arena.allocate(1024), large);
}

TEST(BlockArena, BlocksStayAlignedAndApartAcrossHeapAndMappedChunks) {
    BlockArena arena;
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    // Past the heap chunks into mapped ones, with one block larger than any chunk.
    const std::size_t sizes[] = {8, 24, 200, 4000, 70000, 9 * 1024 * 1024, 16};
    for (int round = 0; round < 40; ++round) {
        for (std::size_t size : sizes) {
            // The 9 MiB block is needed once only. That makes 7 blocks in the first round and 6 in
            // each of the other 39, 241 in all, so the fill byte taken from the index is different
            // for each block.
            if (size > 1024 * 1024 && round > 0) continue;
            auto* block = static_cast<unsigned char*>(arena.allocate(size));
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block) % BlockArena::alignment, 0U);
            std::memset(block, static_cast<int>(blocks.size() & 0xFF), size);
            blocks.emplace_back(block, size);
        }
    }
    // Checked only after the last allocation, so that a later block overlapping an earlier one has
    // already overwritten its first or last byte.
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const auto [block, size] = blocks[i];
        const auto expected = static_cast<unsigned char>(i & 0xFF);
        ASSERT_EQ(block[0], expected) << "block " << i;
        ASSERT_EQ(block[size - 1], expected) << "block " << i;
    }
}

TEST(BlockArena, GivingBackUnusedPagesKeepsTheBlocksAndLaterOnesComeFromNewMemory) {
    BlockArena arena;
    std::vector<char*> blocks;
    for (int i = 0; i < 2000; ++i) {
        blocks.push_back(static_cast<char*>(arena.allocate(100)));
        std::memset(blocks.back(), 'a' + i % 26, 100);
    }
    // The blocks handed out so far must survive this call, including those on a page that is only
    // partly used. The writes that follow would show up in them if the arena reused their memory.
    arena.giveBackUnused();
    for (int i = 0; i < 2000; ++i) {
        char* block = static_cast<char*>(arena.allocate(100));
        std::memset(block, 'z', 100);
    }
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(blocks[i][99], 'a' + i % 26);
}

TEST(BlockArena, InterningKeepsOneRecordPerTextThatKnowsItsArena) {
    BlockArena arena;
    BlockArena other;
    // The reference is held while twenty more texts are interned, so records must not move when
    // the arena's set grows.
    const InternedText& user = arena.intern(UTF8String("user"));
    // More texts than the recent ones asked first, so that the set answers too.
    for (int i = 0; i < 20; ++i) arena.intern(UTF8String(("section " + std::to_string(i)).c_str()));
    EXPECT_EQ(&arena.intern(UTF8String("user")), &user);
    EXPECT_EQ(&user.arena(), &arena);
    EXPECT_EQ(user, UTF8String("user"));
    // Records are not shared between arenas: equal text gives a second record, which names its own
    // arena.
    const InternedText& elsewhere = other.intern(UTF8String("user"));
    EXPECT_NE(&elsewhere, &user);
    EXPECT_EQ(&elsewhere.arena(), &other);
}

// With a page of 4096 bytes, 4097 goes down to 4096 and up to 8192, while 4096 and 0 are multiples
// already and stay as they are.
TEST(MemoryPages, ThePageSizeIsTheSystemsAndRoundsBothWays) {
    const std::size_t page = pageSize();
    EXPECT_EQ(page, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(pageDown(page + 1), page);
    EXPECT_EQ(pageUp(page + 1), 2 * page);
    EXPECT_EQ(pageUp(page), page);
    EXPECT_EQ(pageUp(0), 0U);
}

} // namespace
