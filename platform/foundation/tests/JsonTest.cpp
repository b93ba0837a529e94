/*
 * Tests parseJson and toJson on Value trees. Parsing gives a JsonResult whose ok(), value and
 * error are checked, and a failure always leaves a null value and an error that begins with
 * "malformed JSON" and gives a 1-based byte position. Writing sorts object keys, writes reals so
 * that they read back as the same real, and turns what JSON cannot hold (infinity, NaN, broken
 * UTF-8, dates, bytes) into something that still parses. Containers that come from a parse are
 * mutable and fresh for each parse, and one read leaves no state behind for the next.
 */
#include "platform/foundation/Json.h"
#include "platform/foundation/Array.h"
#include "platform/foundation/Dictionary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace platform::foundation;

namespace {

// Uses EXPECT rather than ASSERT, so a failed parse is reported and the test goes on with the null
// value it returns.
Value parsed(std::string_view text)
{
    auto result = parseJson(text);
    EXPECT_TRUE(result.ok()) << text << ": " << result.error;
    return result.value;
}

}

TEST(Json, RoundTripKeepsIntegersRealsAndBooleansApart)
{
    // The decimal point alone makes a number real: "1.0" and "0.0" are reals, "1" and "-2" are
    // integers.
    auto record = parsed(R"({"integer":1,"real":1.0,"boolean":true,"zero":0.0,"negative":-2})").dictionary();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->get("integer").type(), Value::Type::Integer);
    EXPECT_EQ(record->get("real").type(), Value::Type::Real);
    EXPECT_EQ(record->get("boolean").type(), Value::Type::Bool);
    EXPECT_EQ(record->get("zero").type(), Value::Type::Real);

    std::string text = toJson(record);
    // Keys come out in sorted order, and reals keep their ".0", so the written text reads back as
    // the same types.
    EXPECT_EQ(text, R"({"boolean":true,"integer":1,"negative":-2,"real":1.0,"zero":0.0})");
    EXPECT_EQ(parsed(text), Value(record));
}

TEST(Json, WritesRealsSoTheyReadBackAsTheSameReal)
{
    // Each real is written with the fewest digits that read back to the same double; a
    // whole-valued real gets ".0" unless it is written with an exponent.
    const std::pair<double, const char*> cases[] = {
        { 1.0, "1.0" },
        { -0.0, "-0.0" },
        { 0.1, "0.1" },
        { 1776.5, "1776.5" },
        { 1e300, "1e+300" },
        { 5e-324, "5e-324" },
        { 123456789012345680.0, "123456789012345680.0" },
        { 1e22, "1e+22" },
    };
    for (auto [real, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(toJson(real), text);
        auto back = parsed(text);
        EXPECT_EQ(back.type(), Value::Type::Real);
        // Checked apart from equality because -0.0 equals 0.0, and only the sign bit shows that
        // the minus was kept.
        EXPECT_EQ(std::signbit(*back.number()), std::signbit(real));
        EXPECT_EQ(*back.number(), real);
    }
    // JSON has no infinity or NaN, so both are written as null.
    EXPECT_EQ(toJson(std::numeric_limits<double>::infinity()), "null");
    EXPECT_EQ(toJson(std::nan("")), "null");
}

TEST(Json, IntegersKeepTheirFullRange)
{
    // The third number is 2^64-1, one past anything a signed 64-bit integer holds.
    auto values = parsed("[9223372036854775807,-9223372036854775808,18446744073709551615]").array();
    ASSERT_EQ(values->size(), 3u);
    EXPECT_EQ(values->at(0).integer(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(values->at(1).integer(), std::numeric_limits<std::int64_t>::min());
    // Beyond a 64-bit integer a number keeps its magnitude as a real rather than wrapping.
    EXPECT_EQ(values->at(2).number(), 18446744073709551615.0);
    EXPECT_EQ(toJson(values->at(0)), "9223372036854775807");
    EXPECT_EQ(toJson(values->at(1)), "-9223372036854775808");
}

TEST(Json, ParsesNestedContainersIntoFreshMutableRecords)
{
    const char* text
        = R"({"folders":[{"name":"todo","dates":[1,2]},[]],"to":{"address":{"city":"Leeds"}},"e":{}})";
    auto record = parsed(text).dictionary();
    ASSERT_TRUE(record);
    EXPECT_EQ(toJson(record),
        R"({"e":{},"folders":[{"dates":[1,2],"name":"todo"},[]],"to":{"address":{"city":"Leeds"}}})");

    // get hands back the record's own nested containers, so an edit made through them shows up in
    // the outer record.
    auto folder = record->get("folders").array()->at(0).dictionary();
    folder->set("name", "done");
    record->get("to").dictionary()->get("address").dictionary()->set("city", "York");
    EXPECT_EQ(toJson(record),
        R"({"e":{},"folders":[{"dates":[1,2],"name":"done"},[]],"to":{"address":{"city":"York"}}})");

    // A second parse of the same text builds new containers, which the edits above did not touch.
    auto again = parsed(text).dictionary();
    EXPECT_FALSE(again->equals(*record));
}

TEST(Json, NullRemovesObjectMembersButStaysInArrays)
{
    // A null member is dropped, and a later duplicate key wins, so "c":null removes the earlier
    // "c":1; in arrays null stays, to keep later positions.
    auto record = parsed(R"({"a":null,"b":[null,1],"c":1,"c":null})").dictionary();
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->contains("a"));
    EXPECT_FALSE(record->contains("c"));
    EXPECT_EQ(toJson(record), R"({"b":[null,1]})");
    EXPECT_TRUE(parsed("null").isNull());
    EXPECT_EQ(parsed(" \"top level\" "), Value("top level"));
}

TEST(Json, ReadsAndWritesUnicodeAndEscapes)
{
    auto text = parsed(R"("caf\u00e9 \ud83d\ude00 \"q\" \\ \/ \b\f\n\r\t \u0001 ünï")");
    EXPECT_EQ(*text.string(), "caf\xC3\xA9 \xF0\x9F\x98\x80 \"q\" \\ / \b\f\n\r\t \x01 \xC3\xBCn\xC3\xAF");
    EXPECT_EQ(toJson(text),
        "\"caf\xC3\xA9 \xF0\x9F\x98\x80 \\\"q\\\" \\\\ / \\b\\f\\n\\r\\t \\u0001 \xC3\xBCn\xC3\xAF\"");
    EXPECT_EQ(parsed(toJson(text)), text);

    // Hex digits in escapes may be upper case, surrogate pairs included.
    EXPECT_EQ(*parsed(R"("CAF\u00C9 \uD83D\uDE00")").string(), "CAF\xC3\x89 \xF0\x9F\x98\x80");

    auto keyed = parsed(R"({"naïve\n":"x"})").dictionary();
    EXPECT_EQ(toJson(keyed), "{\"na\xC3\xAFve\\n\":\"x\"}");
}

TEST(Json, WritesBrokenUtf8AsReplacementCharacters)
{
    const std::pair<const char*, const char*> cases[] = {
        { "a\xFF"
          "b",
            "\"a\xEF\xBF\xBD"
            "b\"" },
        { "\xC3", "\"\xEF\xBF\xBD\"" },
        { "\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"" },
        { "\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\"" },
        { "\xF4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"" },
    };
    for (auto [raw, written] : cases) {
        SCOPED_TRACE(written);
        // toJson never fails on text that is not UTF-8: it writes replacement characters, and the
        // output must itself parse.
        std::string text = toJson(Value(raw));
        EXPECT_EQ(text, written);
        EXPECT_TRUE(parseJson(text).ok());
    }
}

TEST(Json, WritesDatesAsSecondsAndBytesAsBase64)
{
    // A date is written as real seconds since 1970, so a whole number still gets ".0".
    EXPECT_EQ(toJson(Date { 1772359200 }), "1772359200.0");
    EXPECT_EQ(toJson(Date { 0.5 }), "0.5");
    // Standard base64 with padding: one byte gives two '=', two bytes give one, three give none,
    // and no bytes give an empty string.
    const std::pair<Bytes, const char*> cases[] = {
        { {}, "\"\"" },
        { { 'f' }, "\"Zg==\"" },
        { { 'f', 'o' }, "\"Zm8=\"" },
        { { 'f', 'o', 'o' }, "\"Zm9v\"" },
        { { 0xFF, 0xFE, 0x00, 0x01 }, "\"//4AAQ==\"" },
    };
    for (auto& [bytes, text] : cases)
        EXPECT_EQ(toJson(bytes), text);
}

TEST(Json, MalformedInputGivesAnErrorAndNoValue)
{
    const std::pair<const char*, std::string> cases[] = {
        { "empty", "" },
        { "only spaces", " \n\t " },
        { "unclosed object", "{" },
        { "unclosed array", "[1,2" },
        { "trailing comma", "[1,]" },
        { "missing value", R"({"a":})" },
        { "missing colon", R"({"a" 1})" },
        { "unquoted key", "{a:1}" },
        { "bare word", "tru" },
        { "leading zero", "01" },
        { "two values", "1 2" },
        { "text after value", "[1]x" },
        { "unterminated string", "\"abc" },
        { "bad escape", R"("\x")" },
        { "lone surrogate", R"("\ud800")" },
        { "escape with a letter past f", R"("\u00g9")" },
        { "escape with a sign", R"("\u+0e9")" },
        { "escape cut short", R"("\u0e")" },
        { "control character in string", "\"a\nb\"" },
        { "broken utf-8", "\"\xFF\"" },
        { "single quotes", "'a'" },
        { "comment", "[1] // no" },
        { "nan", "NaN" },
        { "real beyond double", "[1e999]" },
        { "embedded nul", std::string("[1]\0", 4) },
        { "too deep", std::string(600, '[') + std::string(600, ']') },
    };
    for (auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        JsonResult result;
        // The parser must report every failure through the result and never throw.
        EXPECT_NO_THROW(result = parseJson(text));
        EXPECT_FALSE(result.ok());
        EXPECT_TRUE(result.value.isNull());
        EXPECT_TRUE(result.error.starts_with("malformed JSON")) << result.error;
        // The message must not carry the text of an exception from the underlying JSON library.
        EXPECT_EQ(result.error.find("json.exception"), std::string::npos) << result.error;
    }
    EXPECT_NE(parseJson("").error.find("empty"), std::string::npos);
    // Byte positions count from 1: in "[1,]" the closing bracket is the fourth byte.
    EXPECT_NE(parseJson("[1,]").error.find("byte 4"), std::string::npos) << parseJson("[1,]").error;

    auto deepest = std::string(512, '[') + std::string(512, ']');
    // 512 nested arrays still parse, so the depth limit of this parser lies between 512 and 600.
    EXPECT_TRUE(parseJson(deepest).ok());
}

TEST(Json, NumbersReadAsTheNearestIntegerOrReal)
{
    const std::pair<std::string, Value> cases[] = {
        { "-0", Value(0) },
        { "-9223372036854775808", Value(std::numeric_limits<std::int64_t>::min()) },
        { "9223372036854775808", Value(9223372036854775808.0) },
        { "-9223372036854775809", Value(-9223372036854775808.0) },
        { "1234567890123456789", Value(1234567890123456789) },
        { "12345678901234567890123", Value(1.2345678901234568e22) },
        { "0.1e2", Value(10.0) },
        { "1E+2", Value(100.0) },
        { "2.5e-3", Value(0.0025) },
        { "4e-320", Value(4e-320) },
        { "1e-400", Value(0.0) },
        { "-1e-400", Value(-0.0) },
        { "0." + std::string(400, '0') + "1", Value(0.0) },
        { "1" + std::string(400, '0') + "e-390", Value(1e10) },
    };
    for (auto& [text, expected] : cases) {
        SCOPED_TRACE(text.substr(0, 40));
        auto value = parsed(text);
        EXPECT_EQ(value, expected);
        if (expected.type() == Value::Type::Real) {
            EXPECT_EQ(std::signbit(*value.number()), std::signbit(*expected.number()));
        }
    }
    // Too large for a double is an error rather than infinity.
    const std::string tooLarge[]
        = { "1e309", "-1e999", "1" + std::string(400, '0'), "0.1e99999999999999999999" };
    for (auto& text : tooLarge) {
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_FALSE(parseJson(text).ok());
    }
}

TEST(Json, EveryKeyReadsAsItsOwnText)
{
    // More keys than any table of recent keys holds, met twice, some written with escapes: each record must
    // hold exactly its own keys.
    std::string text = "[";
    for (int record = 0; record < 2; ++record) {
        text += record ? ",{" : "{";
        for (int key = 0; key < 600; ++key)
            text += (key ? ",\"" : "\"") + std::string(key % 7 == 0 ? "\\u006b" : "k") + std::to_string(key)
                + "\":" + std::to_string(key);
        text += "}";
    }
    text += "]";
    auto list = parsed(text).array();
    ASSERT_TRUE(list);
    for (auto& value : *list) {
        auto record = value.dictionary();
        ASSERT_EQ(record->size(), 600u);
        for (auto& [key, held] : record->entries())
            ASSERT_EQ("k" + std::to_string(*held.integer()), key.str());
    }
    EXPECT_EQ(toJson(parsed(R"({"a\u0062":1,"ab":2,"b":3,"\u0062":4})")), R"({"ab":2,"b":4})");
}

TEST(Json, ErrorsTellWhereTheTextGoesWrong)
{
    const std::pair<std::string, const char*> cases[] = {
        { R"({"a" 1})", "byte 6" },
        { "\"abc", "byte 5" },
        { "[1e999]", "byte 2" },
        { R"(["\x"])", "byte 4" },
        { R"(["\ud800x"])", "byte 9" },
        { "[1,2", "byte 5" },
        { std::string("[1]\0", 4), "byte 4" },
        { "\xEF\xBB\xBF[1,]", "byte 7" },
    };
    for (auto& [text, where] : cases) {
        SCOPED_TRACE(text);
        auto error = parseJson(text).error;
        EXPECT_NE(error.find(where), std::string::npos) << error;
    }
    EXPECT_EQ(parsed("\xEF\xBB\xBF{\"a\":1}"), parsed(R"({"a":1})"));
}

TEST(Json, ATextReadAfterAMalformedOneStartsAfresh)
{
    const std::pair<const char*, const char*> cases[] = {
        { R"({"a":1,"b":[1,{"c":2)", R"({"d":3})" },
        { "[1,[2,3", "[4]" },
        { R"({"key":"unterminated)", R"("text")" },
    };
    for (auto [malformed, text] : cases) {
        SCOPED_TRACE(malformed);
        EXPECT_FALSE(parseJson(malformed).ok());
        EXPECT_EQ(toJson(parsed(text)), text);
    }
}
