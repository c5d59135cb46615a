// SPDX-License-Identifier: MIT
#include "platform/NumericLocale.h"

#include <new>

namespace veltrane::tessary::tavrel {

NumericLocaleScope::NumericLocaleScope() : previous(uselocale(locale_t(0))), numericC(locale_t(0)) {
    // The thread's current locale with only LC_NUMERIC replaced, so that the other categories stay.
    locale_t base = duplocale(previous);
    if (base != locale_t(0)) numericC = newlocale(LC_NUMERIC_MASK, "C", base);
    if (numericC == locale_t(0)) {
        if (base != locale_t(0)) freelocale(base);
        throw std::bad_alloc();
    }
    uselocale(numericC);
}

NumericLocaleScope::~NumericLocaleScope() {
    uselocale(previous);
    freelocale(numericC);
}

} // namespace veltrane::tessary::tavrel
