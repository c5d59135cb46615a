// SPDX-License-Identifier: MIT
#include <tavrel/DocumentFormat.h>

#include "document/ByteOrderMark.h"
#include "document/DocumentReportImp.h"
#include "document/DocumentText.h"
#include "document/NumberText.h"
#include "platform/NumericLocale.h"
#include "platform/UTF8Sequence.h"
#include "tree/DesignTreeNodeImp.h"
#include "tree/FormatKeys.h"

#include <cjson/cJSON.h>

#include <cctype>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

namespace veltrane::tessary::tavrel {

namespace {

// cJSON prints numbers with the decimal point of the thread's locale; the document's is always ".". Most
// programs run in the "C" locale: no switch then.
std::unique_ptr<NumericLocaleScope> pointForNumbers() {
    // The caller keeps the returned scope in a local until its numbers are printed; null means the
    // thread already prints ".".
    const lconv* numbers = std::localeconv();
    if (numbers && std::strcmp(numbers->decimal_point, ".") == 0) return nullptr;
    return std::make_unique<NumericLocaleScope>();
}

// Frees the whole item tree on every way out, also when printing throws.
struct ItemDelete {
    void operator()(cJSON* item) const { cJSON_Delete(item); }
};
using Item = std::unique_ptr<cJSON, ItemDelete>;

// `item` as the writer prints it: compact.
UTF8String printed(const cJSON* item) {
    char* text = cJSON_PrintUnformatted(item);
    // Null from cJSON is reported as lack of memory. The text is cJSON's own buffer, hence the
    // copy before cJSON_free.
    if (!text) throw std::bad_alloc();
    UTF8String result(text);
    cJSON_free(text);
    return result;
}

// Reads the decimal number at `at` in the form std::to_string gives it: no sign, no leading zero (but
// for 0 itself), at most INT_MAX.
bool readCount(std::string_view path, std::size_t& at, int& value) {
    const std::size_t start = at;
    long long count = 0;
    while (at < path.size() && std::isdigit(static_cast<unsigned char>(path[at]))) {
        count = count * 10 + (path[at] - '0');
        // Checked after each digit, so count is at most INT_MAX * 10 + 9 and cannot overflow long
        // long.
        if (count > INT_MAX) return false;
        ++at;
    }
    // "0" and "12" pass; "007" and a place without a digit fail. On failure value is untouched,
    // though at may have moved.
    if (at == start || (path[start] == '0' && at - start > 1)) return false;
    value = static_cast<int>(count);
    return true;
}

// The end of the JSON string that starts at `at` (its opening quote): just past its closing quote, or
// npos when it has none.
std::size_t stringEnd(std::string_view text, std::size_t at) {
    for (++at; at < text.size(); ++at) {
        if (text[at] == '\\')
            ++at;
        else if (text[at] == '"')
            return at + 1;
    }
    return std::string_view::npos;
}

} // namespace

const char* DocumentFormat::typeWord(DesignTreeNode::DesignTreeNodeType kind) {
    const keys::KindWords* words = keys::wordsOfKind(kind);
    return words ? words->type : nullptr;
}

const char* DocumentFormat::roleWord(DesignTreeNode::DesignTreeNodeType kind) {
    const keys::KindWords* words = keys::wordsOfKind(kind);
    return words ? words->role : nullptr;
}

bool DocumentFormat::kindFromWords(const char* type, const char* role,
                                   DesignTreeNode::DesignTreeNodeType& kind) {
    const int found = keys::kindOfWords(type, role);
    // On false, kind keeps the value the caller gave it.
    if (found == keys::noWords) return false;
    kind = static_cast<DesignTreeNode::DesignTreeNodeType>(found);
    return true;
}

const char* DocumentFormat::messageTypeWord(DesignTreeNode::MessageType type) {
    // The range test comes before the table lookup, so a number that is no message type gives null
    // instead of a read outside the table.
    return type >= 0 && type < keys::numberOfMessageTypes ? keys::messageTypeWords[type] : nullptr;
}

bool DocumentFormat::messageTypeFromWord(const char* word, DesignTreeNode::MessageType& type) {
    const int found = keys::messageTypeOfWord(word);
    if (found == keys::noWords) return false;
    type = static_cast<DesignTreeNode::MessageType>(found);
    return true;
}

const char* DocumentFormat::childrenKey() { return keys::children; }
const char* DocumentFormat::propertiesKey() { return keys::properties; }
const char* DocumentFormat::messagesKey() { return keys::messages; }
const char* DocumentFormat::messageTypeKey() { return keys::messageType; }
const char* DocumentFormat::messageCodeKey() { return keys::messageCode; }
const char* DocumentFormat::messageTextKey() { return keys::messageText; }
const char* DocumentFormat::internalSection() { return keys::internalSection; }
const char* DocumentFormat::typeKey() { return keys::type; }
const char* DocumentFormat::roleKey() { return keys::role; }
const char* DocumentFormat::nameKey() { return keys::name; }
const char* DocumentFormat::guidKey() { return keys::guid; }

int DocumentFormat::numberOfAttributeKeys() { return keys::numberOfAttributeKeys; }

const char* DocumentFormat::attributeKey(int index) {
    return index >= 0 && index < keys::numberOfAttributeKeys ? keys::attributeKeys[index] : nullptr;
}

const char* DocumentFormat::propertyKindWord(Property::PropertyType type) {
    // The test counts on Null being the highest property type: a type added after it would give
    // null here.
    return type >= 0 && type <= Property::Null ? keys::propertyKindWords[type] : nullptr;
}

UTF8String DocumentFormat::writtenNumber(double value) {
    // The writer's own text; the rare ones are read back, which needs "." as the decimal point.
    const auto numbersWithPoint = pointForNumbers();
    char text[numberTextSize];
    const std::size_t length = writtenNumberText(value, text);
    return UTF8String(text, length);
}

UTF8String DocumentFormat::propertyJSON(const Property& property) {
    const auto numbersWithPoint = pointForNumbers();
    // The item refers to the property's own texts, so it is printed into a copy before the call
    // returns; a property the writer leaves out gives an empty text.
    const Item value(writtenValue(*DesignTreeNodeImp::of(&property)));
    return value ? printed(value.get()) : UTF8String();
}

UTF8String DocumentFormat::messageJSON(const DesignTreeNode& node, int index) {
    const Item message(writtenMessage(*DesignTreeNodeImp::of(&node), index));
    return message ? printed(message.get()) : UTF8String();
}

UTF8String DocumentFormat::memberPath(const UTF8String& path, const UTF8String& key, int occurrence) {
    // The qualified name reaches the free function; the bare one would find this member first.
    return UTF8String(tavrel::memberPath(path.toStdString(), key.value(), key.length(), occurrence));
}

UTF8String DocumentFormat::elementPath(const UTF8String& path, int index) {
    return UTF8String(path.toStdString() + elementPart(static_cast<std::size_t>(index < 0 ? 0 : index)));
}

UTF8String DocumentFormat::quoted(const UTF8String& text) {
    return UTF8String(quotedText(text.value(), text.length()));
}

bool DocumentFormat::unquoted(const UTF8String& text, UTF8String& value) {
    const std::size_t size = text.length();
    // The closing quote must be the last byte: for "a"b stringEnd gives 3 while the size is 4, so
    // the text is refused.
    if (size < 2 || text.value()[0] != '"' || stringEnd(text.view(), 0) != size) return false;
    // Most keys have no escape: their bytes are the text.
    if (!std::memchr(text.value(), '\\', size)) {
        value = UTF8String(text.value() + 1, size - 2);
        return true;
    }
    // cJSON reads the escapes as it reads the document (a \u0000 ends the text there, as in any key).
    const Item item(cJSON_ParseWithLength(text.value(), size));
    // cJSON_IsString is false for null too, so a text that does not parse is refused before item
    // is read.
    if (!cJSON_IsString(item.get())) return false;
    value = UTF8String(item->valuestring);
    return true;
}

// Works on next, a copy of at, and sets the results only once a whole step is read, so a Malformed
// step leaves all of them as they were. In children[0].name#2 the first call reads the member
// children and moves at to 8, the second reads element 0 and moves it to 11, the third reads name
// with occurrence 2 and moves it to 18, and the fourth gives End.
PathStepKind DocumentFormat::readPathStep(const UTF8String& pathText, std::size_t& at, UTF8String& key,
                                          int& occurrence, int& index) {
    const std::string_view path = pathText.view();
    if (at >= path.size()) return PathStepKind::End;
    std::size_t next = at;
    // A "[" without a quote after it starts an element. One that ends the path goes to the quoted
    // branch below, where stringEnd finds no string and the step is malformed.
    if (path[next] == openMark && next + 1 < path.size() && path[next + 1] != '"') {
        int read = 0;
        ++next;
        if (!readCount(path, next, read) || next >= path.size() || path[next] != closeMark)
            return PathStepKind::Malformed;
        index = read;
        at = next + 1;
        return PathStepKind::Element;
    }
    std::string member;
    if (path[next] == openMark) {
        // For ["a b"] at the start of a path, end is 6, the place of the "]", and the 5 bytes
        // handed to unquoted include both quotes.
        const std::size_t end = stringEnd(path, next + 1);
        UTF8String text;
        if (end == std::string_view::npos || end >= path.size() || path[end] != closeMark ||
            !unquoted(UTF8String(path.data() + next + 1, end - next - 1), text))
            return PathStepKind::Malformed;
        member = text.toStdString();
        next = end + 1;
    } else {
        // Only a key at the very start of the path comes without a "."; there the test stops at
        // its first half and next stays put.
        if (at > 0 && path[next++] != keyMark) return PathStepKind::Malformed;
        const std::size_t start = next;
        while (next < path.size() && path[next] != keyMark && path[next] != openMark &&
               path[next] != occurrenceMark)
            ++next;
        member = std::string(path.substr(start, next - start));
    }
    int repeated = 0;
    if (next < path.size() && path[next] == occurrenceMark) {
        ++next;
        // "#0" is refused because memberPart writes no mark for occurrence 0.
        if (!readCount(path, next, repeated) || repeated == 0) return PathStepKind::Malformed;
    }
    // Only the form memberPath gives: a plain key after a ".", any other in quotes, each escaped as quoted
    // escapes it.
    std::string part = memberPart(member.data(), member.size(), repeated);
    if (at == 0 && part[0] == keyMark) part.erase(0, 1);
    // Comparing with the rebuilt part gives each step one spelling: ["name"] is malformed, since
    // memberPart writes that key as .name.
    if (path.compare(at, next - at, part) != 0) return PathStepKind::Malformed;
    key = UTF8String(member);
    occurrence = repeated;
    at = next;
    return PathStepKind::Member;
}

std::size_t DocumentFormat::byteOrderMarkLength(const char* text, std::size_t size) {
    // Without the full name this would call itself.
    return veltrane::tessary::tavrel::byteOrderMarkLength(text, size);
}

std::size_t DocumentFormat::utf8SequenceLength(const char* text, std::size_t size) {
    char32_t point;
    // Only the length is passed on; the decoded code point is dropped.
    return core::string::utf8Sequence(reinterpret_cast<const unsigned char*>(text), size, point);
}

} // namespace veltrane::tessary::tavrel
