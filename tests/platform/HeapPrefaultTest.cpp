// SPDX-License-Identifier: MIT
#include "platform/HeapPrefault.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

using veltrane::tessary::tavrel::HeapPrefault;

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers through these macros; the next branch asks __has_feature, nested so
// that a preprocessor without it never has to parse the call.
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// Under valgrind the heap is valgrind's replacement, not glibc's.
bool underValgrind() {
#ifdef RUNNING_ON_VALGRIND
    return RUNNING_ON_VALGRIND != 0;
#else
    return false;
#endif
}

// The second field of statm counts resident pages, hence the page size factor. A failed read gives
// 0, and two zeros make the growth check below fail.
std::size_t residentBytes() {
    long pages = 0, resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
    return static_cast<std::size_t>(resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

std::string repeated(const std::string& part, std::size_t times) {
    std::string out;
    out.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += part;
    return out;
}

} // namespace

// A text asks for the items its commas start, but never more than a small multiple of its own size,
// however its commas lie: inside a string they start nothing, and a run of them outside fails the parse.
// A design document, a value to every 20 bytes or so, gets its full share.
TEST(HeapPrefault, ItemsAskedForStayWithinASmallMultipleOfTheText) {
    const std::string node =
        "{\"type\":\"geometry\",\"role\":\"3d\",\"name\":\"Part 12\",\"guid\":"
        "\"00000000-0000-4000-8000-00000000000c\",\"status\":\"success\",\"units\":\"mm\","
        "\"properties\":{\"custom\":{\"mass\":12.5,\"layer\":\"Level 2 - Walls\"}}},";
    struct Case {
        const char* what;
        std::string text;
        bool full; // every comma counted at the item size
    } cases[] = {
        {"commas inside a string", "{\"s\":\"" + std::string(1 << 20, ',') + "\"}", false},
        {"commas outside strings", std::string(1 << 20, ','), false},
        {"a list of one-digit numbers", "[" + repeated("0,", 1 << 19) + "0]", false},
        {"letters inside a string", "{\"s\":\"" + std::string(1 << 20, 'x') + "\"}", true},
        {"design nodes", "[" + repeated(node, 8000) + "{}]", true},
    };
    for (const Case& c : cases) {
        const std::size_t asked =
            HeapPrefault::forValues(HeapPrefault::valuesIn(c.text.data(), c.text.size()), c.text.size());
        EXPECT_LE(asked, 16 * c.text.size()) << c.what;
        const auto commas = static_cast<std::size_t>(std::count(c.text.begin(), c.text.end(), ','));
        if (c.full) {
            EXPECT_EQ(asked, commas * HeapPrefault::itemBytes) << c.what;
        }
    }
}

// The prefaulted heap is resident at once and serves the small blocks that follow without growing; what
// they leave goes back with release().
TEST(HeapPrefault, SmallBlocksAfterwardsUseThePresentHeap) {
    if (sanitized) GTEST_SKIP() << "the sanitizers' allocator has its own heap";
    if (underValgrind()) GTEST_SKIP() << "valgrind's allocator has its own heap";
    constexpr std::size_t bytes = 32 << 20;
    // Free pages left by earlier work would count as resident already and hide part of the growth,
    // so they go back first.
    malloc_trim(0);
    const std::size_t residentBefore = residentBytes();
    HeapPrefault heap(bytes);
    const std::size_t residentAfter = residentBytes();
    EXPECT_GE(residentAfter, residentBefore + bytes / 2);
    const std::size_t arena = mallinfo2().arena;
    std::vector<void*> blocks;
    // With 64-byte chunks on 64-bit glibc (56 bytes plus an 8-byte header), 262144 blocks fill 16
    // MiB, half the prefaulted heap. Reserving first also keeps push_back from reallocating while
    // the arena is watched.
    blocks.reserve(bytes / 2 / 64);
    for (std::size_t i = 0; i < blocks.capacity(); ++i) blocks.push_back(std::malloc(56));
    EXPECT_EQ(mallinfo2().arena, arena);
    EXPECT_LT(residentBytes(), residentAfter + bytes / 8);
    for (void* block : blocks) std::free(block);
    heap.release();
    // Repeating the call checks that a second release() does no harm.
    heap.release();
    malloc_trim(0);
    EXPECT_LT(residentBytes(), residentBefore + bytes / 4);
}

TEST(HeapPrefault, NothingAskedTakesNothing) {
    HeapPrefault heap(0);
    heap.release();
    void* block = std::malloc(64);
    EXPECT_NE(block, nullptr);
    std::free(block);
}
