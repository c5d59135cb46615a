// SPDX-License-Identifier: MIT
#pragma once

#include <locale.h>

namespace veltrane::tessary::tavrel {

// For its lifetime, the calling thread formats and parses numbers in the "C" locale (a "." as the decimal
// separator). Only this thread's LC_NUMERIC changes: the process locale and other threads are untouched.
class NumericLocaleScope {
public:
    NumericLocaleScope();
    ~NumericLocaleScope();
    NumericLocaleScope(const NumericLocaleScope&) = delete;
    NumericLocaleScope& operator=(const NumericLocaleScope&) = delete;

private:
    locale_t previous;
    locale_t numericC;
};

} // namespace veltrane::tessary::tavrel
