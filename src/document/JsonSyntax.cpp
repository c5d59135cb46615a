// SPDX-License-Identifier: MIT
#include "document/JsonSyntax.h"

#include "document/ByteOrderMark.h"
#include "document/JsonGrammar.h"

#include <cstring>

namespace veltrane::tessary::tavrel {

// Measures the text, skips its byte-order mark and walks the remainder in place, so the text must
// stay unchanged meanwhile.
bool jsonLibraryAccepts(const char* text) noexcept {
    // Null must leave here, as strlen is undefined for it.
    if (!text) return false;
    const std::size_t length = std::strlen(text);
    const std::size_t mark = jsonLibraryByteOrderMarkLength(text, length);
    JsonGrammar syntax(text + mark, length - mark);
    // The && guarantees that longNumber is read after the walk.
    return syntax.walk() == JsonGrammar::Outcome::Parsed && !syntax.longNumber;
}

} // namespace veltrane::tessary::tavrel
