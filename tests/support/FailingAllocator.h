// SPDX-License-Identifier: MIT
#pragma once

// A test-only allocator, linked into a test program: it replaces malloc, calloc and realloc for the whole
// process (the library and cJSON included) and makes a chosen one of them answer null, so that a test can
// fail every allocation of a call in turn. Under a sanitizer, which owns the allocator itself, it is left
// out and canFailAllocations() answers false.

namespace tavrel_test {

bool canFailAllocations();

// From now on the `k`-th call of malloc, calloc or realloc (from 1) answers null with ENOMEM; 0 turns the
// counting off.
void failAllocation(long k);

// Whether the allocation chosen by the last failAllocation has been failed (else the call made fewer).
bool allocationFailed();

} // namespace tavrel_test
