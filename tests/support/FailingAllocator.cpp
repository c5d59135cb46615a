// SPDX-License-Identifier: MIT
#include "support/FailingAllocator.h"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TAVREL_TEST_OWN_ALLOCATOR 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define TAVREL_TEST_OWN_ALLOCATOR 0
#endif
#endif
#ifndef TAVREL_TEST_OWN_ALLOCATOR
#define TAVREL_TEST_OWN_ALLOCATOR 1
#endif

namespace {
// Lock-free atomics, which allocate nothing: a call that runs worker threads counts on all of them.
std::atomic<long> chosen{0};
std::atomic<long> counted{0};
std::atomic<bool> failed{false};

[[maybe_unused]] bool failThisOne() {
    const long k = chosen.load(std::memory_order_relaxed);
    if (k == 0 || counted.fetch_add(1, std::memory_order_relaxed) + 1 != k) return false;
    failed = true;
    errno = ENOMEM;
    return true;
}
} // namespace

#if TAVREL_TEST_OWN_ALLOCATOR
// glibc's own entry points: the definitions below take the names every object in the process calls.
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* memory, std::size_t size);

extern "C" void* malloc(std::size_t size) noexcept { return failThisOne() ? nullptr : __libc_malloc(size); }
extern "C" void* calloc(std::size_t count, std::size_t size) noexcept {
    return failThisOne() ? nullptr : __libc_calloc(count, size);
}
extern "C" void* realloc(void* memory, std::size_t size) noexcept {
    return failThisOne() ? nullptr : __libc_realloc(memory, size);
}
#endif

namespace tavrel_test {

bool canFailAllocations() { return TAVREL_TEST_OWN_ALLOCATOR; }

void failAllocation(long k) {
    chosen = 0;
    counted = 0;
    failed = false;
    chosen = k;
}

bool allocationFailed() { return failed.load(); }

} // namespace tavrel_test
