// SPDX-License-Identifier: MIT
// Numbers read back bit for bit, and every number whose cJSON text already does keeps that text.

#include "document/DocumentTestSupport.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

using namespace tavrel_test;
using tv::DesignTreeNode;
using tv::NumberProperty;
using tv::Property;
using tv::Tavrel;

namespace {

std::uint64_t bitsOf(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// What plain cJSON prints for the number.
std::string cjsonText(double v) {
    cJSON* item = cJSON_CreateNumber(v);
    char* printed = cJSON_PrintUnformatted(item);
    std::string text = printed;
    cJSON_free(printed);
    cJSON_Delete(item);
    return text;
}

bool readsBackExactly(const std::string& text, double v) {
    return bitsOf(std::strtod(text.c_str(), nullptr)) == bitsOf(v);
}

// The texts of member `key` in a text written without whitespace: its value, or the elements of its array.
std::vector<std::string> memberTexts(const std::string& json, const std::string& key) {
    std::size_t at = json.find("\"" + key + "\":");
    if (at == std::string::npos) return {};
    at += key.size() + 3;
    const bool array = json[at] == '[';
    at += array ? 1 : 0;
    const std::size_t end = json.find_first_of(array ? "]" : ",}", at);
    std::vector<std::string> texts;
    while (at <= end) {
        const std::size_t comma = std::min(json.find(',', at), end);
        texts.push_back(json.substr(at, comma - at));
        at = comma + 1;
    }
    return texts;
}

const NumberProperty* numbers(const DesignTreeNode& node, const char* id) {
    for (int i = 0; i < node.numberOfProperties(); ++i) {
        const Property* p = node.getProperty(i);
        if (idOf(*p) == id && p->getType() == Property::Number) return static_cast<const NumberProperty*>(p);
    }
    return nullptr;
}

enum class Where { Single, Array, Camera };

// Writes `v` in the given form, reads the text back and answers the text written for it; every value read
// back must carry the bits of `v`.
std::string writtenAndReadBack(double v, Where where) {
    Tavrel doc("");
    switch (where) {
    case Where::Single:
        doc.createFolderNode("F")->createNumberProperty("x", v, "custom");
        break;
    case Where::Array: {
        NumberProperty* array = doc.createFolderNode("F")->createNumberPropertyArray("x", "custom");
        for (double each : {1.5, v, v}) array->addValue(each);
        break;
    }
    case Where::Camera: {
        NumberProperty* camera =
            doc.createView3dNode("V")->createNumberPropertyArray("camera", Property::sInternal);
        for (int i = 0; i < 13; ++i) camera->addValue(v);
        break;
    }
    }
    const std::string written = jsonOf(doc);
    Tavrel read(bytes(written));
    EXPECT_TRUE(read.openForRead());
    if (read.numberOfChildren() != 1) return "<not read back>";
    const NumberProperty* back = numbers(*read.getChild(0), where == Where::Camera ? "camera" : "x");
    const int expected = where == Where::Single ? 1 : where == Where::Array ? 3 : 13;
    if (!back || back->size() != expected) return "<not read back>";
    for (int i = where == Where::Array ? 1 : 0; i < expected; ++i)
        EXPECT_EQ(bitsOf(back->getValue(i)), bitsOf(v)) << "value " << i << " written in " << written;
    const std::vector<std::string> texts = memberTexts(written, where == Where::Camera ? "camera" : "x");
    if (texts.size() != static_cast<std::size_t>(expected))
        return "<not written as " + std::to_string(expected) + ">";
    // The array's first value is the 1.5 before `v`; every copy of `v` is written alike.
    for (std::size_t i = where == Where::Array ? 2 : 1; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], texts[i - 1]);
    return texts.back();
}

struct Case {
    const char* what;
    double value;
    const char* text; // what the library writes
};

void expectTexts(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        for (Where where : {Where::Single, Where::Array, Where::Camera}) {
            SCOPED_TRACE(std::string(c.what) + (where == Where::Single  ? " as a single value"
                                                : where == Where::Array ? " in an array"
                                                                        : " in a camera"));
            EXPECT_EQ(writtenAndReadBack(c.value, where), c.text);
        }
    }
}

TEST(ExactNumbers, ReadBackBitForBitWhereCJSONsTextDoesNot) {
    // cJSON writes each of these with 15 digits that read back as another double.
    expectTexts({
        {"0.1 + 0.2", 0.1 + 0.2, "0.30000000000000004"},
        {"the double after 1", std::nextafter(1.0, 2.0), "1.0000000000000002"},
        {"2^53", 9007199254740992.0, "9007199254740992"},
        {"the largest double", DBL_MAX, "1.7976931348623157e+308"},
        {"minus the largest double", -DBL_MAX, "-1.7976931348623157e+308"},
        {"shortest exact text has 16 digits", 0.1 + 0.7, "0.7999999999999999"},
    });
    for (double v : {0.1 + 0.2, 9007199254740992.0, DBL_MAX}) EXPECT_FALSE(readsBackExactly(cjsonText(v), v));
}

TEST(ExactNumbers, KeepCJSONsTextWhereItReadsBackExactly) {
    const std::vector<Case> cases = {
        {"2.5", 2.5, "2.5"},
        {"0.1", 0.1, "0.1"},
        {"1e21", 1e21, "1e+21"},
        {"1e-7", 1e-7, "1e-07"},
        {"3", 3, "3"},
        {"-7", -7, "-7"},
        {"2^32", 4294967296.0, "4294967296"},
        {"minus zero", -0.0, "-0"},
        // cJSON's 17-digit fallback is exact, even where 16 digits would do.
        {"1/3", 1.0 / 3.0, "0.33333333333333331"},
        {"2^53 + 2", 9007199254740994.0, "9007199254740994"},
        {"1e22", 1e22, "1e+22"},
        {"123456789012345678", 123456789012345678.0, "1.2345678901234568e+17"},
        {"the smallest normal double", DBL_MIN, "2.2250738585072014e-308"},
        {"the smallest subnormal double", std::nextafter(0.0, 1.0), "4.94065645841247e-324"},
        {"0.1f", static_cast<double>(0.1f), "0.10000000149011612"},
        {"1/3 as a float", static_cast<double>(1.0f / 3.0f), "0.3333333432674408"},
        {"the largest float", static_cast<double>(FLT_MAX), "3.4028234663852886e+38"},
        {"the smallest normal float", static_cast<double>(FLT_MIN), "1.1754943508222875e-38"},
    };
    expectTexts(cases);
    for (const Case& c : cases) EXPECT_EQ(cjsonText(c.value), c.text) << c.what;
}

// Doubles of every shape, written in one array: each reads back exactly, keeps cJSON's text where that
// text is exact, and otherwise takes at most 17 digits and no more than it needs.
TEST(ExactNumbers, ManyDoublesReadBackExactlyAndKeepCJSONsTextWhereItIsExact) {
    std::mt19937_64 random(20240613);
    std::vector<double> values;
    for (int i = 0; i < 6000; ++i) {
        double v = 0;
        switch (i % 6) {
        case 0: { // any bit pattern
            const std::uint64_t bits = random();
            std::memcpy(&v, &bits, sizeof v);
            if (!std::isfinite(v)) v = 0.5;
            break;
        }
        case 1: // sums of short decimals, like 0.1 + 0.2
            v = static_cast<double>(random() % 1000) / 10 + static_cast<double>(random() % 1000) / 100;
            break;
        case 2: // whole numbers around 2^53 and beyond
            v = static_cast<double>(random() >> (random() % 12));
            break;
        case 3: { // subnormals
            const std::uint64_t bits = random() >> 12;
            std::memcpy(&v, &bits, sizeof v);
            break;
        }
        case 4: // neighbours of powers of two, where a double's rounding interval is lopsided
            v = std::nextafter(std::ldexp(1.0, static_cast<int>(random() % 2000) - 1000),
                               random() % 2 ? 0.0 : HUGE_VAL);
            break;
        default: // ordinary measurements
            v = static_cast<double>(random() % 100000) / 1000 * (random() % 2 ? 1 : -1);
            break;
        }
        values.push_back(v);
    }
    Tavrel doc("");
    NumberProperty* array = doc.createFolderNode("F")->createNumberPropertyArray("x", "custom");
    for (double v : values) array->addValue(v);
    const std::string written = jsonOf(doc);

    const std::vector<std::string> texts = memberTexts(written, "x");
    ASSERT_EQ(texts.size(), values.size());
    int changed = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double v = values[i];
        const std::string& text = texts[i];
        SCOPED_TRACE(text);
        EXPECT_TRUE(readsBackExactly(text, v));
        const std::string cjson = cjsonText(v);
        if (readsBackExactly(cjson, v)) {
            EXPECT_EQ(text, cjson);
            continue;
        }
        ++changed;
        char shorter[32];
        std::snprintf(shorter, sizeof shorter, "%1.15g", v);
        EXPECT_FALSE(readsBackExactly(shorter, v));
        char shortest[32];
        std::snprintf(shortest, sizeof shortest, "%1.16g", v);
        if (!readsBackExactly(shortest, v)) std::snprintf(shortest, sizeof shortest, "%1.17g", v);
        EXPECT_EQ(text, shortest);
    }
    // The sums of short decimals give many numbers cJSON writes inexactly: the case is exercised.
    EXPECT_GT(changed, 100);

    Tavrel read(bytes(written));
    ASSERT_TRUE(read.openForRead());
    const NumberProperty* back = numbers(*read.getChild(0), "x");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->size(), static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(bitsOf(back->getValue(static_cast<int>(i))), bitsOf(values[i])) << texts[i];
}

} // namespace

// The writer lays out most numbers itself: at every exponent where printf's "%g" switches between its
// forms, and with every count of digits up to 15, the text is cJSON's own.
TEST(ExactNumbers, ShortDecimalsAtEveryExponentKeepCJSONsText) {
    std::vector<double> values;
    for (const char* digits :
         {"1", "15", "1.25", "9.99", "123456.789", "9.99999999999999", "1.23456789012345"})
        for (int exponent = -310; exponent <= 310; ++exponent)
            for (const char* sign : {"", "-"})
                values.push_back(std::strtod(
                    (sign + std::string(digits) + "e" + std::to_string(exponent)).c_str(), nullptr));
    for (double v : {1e15 - 1, 1e15, 1e15 + 2, 1e16, 4503599627370497.0, 0.0001, 0.00001, 99999.5e10})
        values.push_back(v);
    Tavrel doc("");
    NumberProperty* array = doc.createFolderNode("F")->createNumberPropertyArray("x", "custom");
    for (double v : values) array->addValue(v);
    const std::vector<std::string> texts = memberTexts(jsonOf(doc), "x");
    ASSERT_EQ(texts.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!std::isfinite(values[i]) || values[i] == 0) continue; // beyond the doubles
        const std::string cjson = cjsonText(values[i]);
        EXPECT_TRUE(readsBackExactly(texts[i], values[i])) << texts[i];
        if (readsBackExactly(cjson, values[i])) {
            EXPECT_EQ(texts[i], cjson);
        }
    }
}
