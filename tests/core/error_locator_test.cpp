/*
 * Tests how invalid JSON is located. locateError answers the error code's name with a 1-based line
 * and column, or "Invalid JSON" at 1:1 for valid text. firstTolerantError answers the code with a
 * byte offset, or nothing for valid text. Lines advance only at a line feed, and columns count
 * UTF-16 code units. A fault inside a token points at the token's start and wins over the grammar
 * error that the same token causes. The last test runs inputs a hundred thousand levels deep.
 */
#include "core/error_locator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zendrel;

namespace {

// One text with the error code and position it must give.
struct LocateCase {
    std::string text;
    ParseErrorCode code;
    int line;
    int column;
};

void expectParseError(const std::string& text, ParseErrorCode code, int line, int column)
{
    SCOPED_TRACE("text: " + text);
    const ParseError error = locateError(text);
    // The message is compared with errorCodeName, so each error reads as its code's name.
    EXPECT_EQ(error.message, errorCodeName(code));
    EXPECT_EQ(error.line, line);
    EXPECT_EQ(error.column, column);
}

// Lets a test name the code without the enum prefix.
#define EXPECT_PARSE_ERROR(text, code, line, column) expectParseError(text, ParseErrorCode::code, line, column)

void expectAll(const std::vector<LocateCase>& cases)
{
    for (const LocateCase& c : cases)
        expectParseError(c.text, c.code, c.line, c.column);
}

using C = ParseErrorCode;

} // namespace

TEST(ErrorLocator, ValidTextGivesInvalidJsonAtStart)
{
    for (const char* text : {"{}", "[1, 2]", "\"x\"", " \r\n\ttrue\n", "-0.5e-3", "{\"a\":[{\"b\":null}]}"}) {
        SCOPED_TRACE(text);
        // Valid text gives no error code at all, only the "Invalid JSON" message at 1:1.
        EXPECT_EQ(locateError(text), (ParseError{1, 1, "Invalid JSON"}));
        EXPECT_FALSE(firstTolerantError(text).has_value());
    }
}

TEST(ErrorLocator, EmptyAndBlankTextsNeedAValueAtTheEnd)
{
    EXPECT_PARSE_ERROR("", ValueExpected, 1, 1);
    EXPECT_PARSE_ERROR("   ", ValueExpected, 1, 4);
    EXPECT_PARSE_ERROR("\n\n", ValueExpected, 3, 1);
    EXPECT_PARSE_ERROR(" \r\n\t", ValueExpected, 2, 2);
}

TEST(ErrorLocator, InvalidSymbols)
{
    // A byte order mark is refused like any other symbol before the value.
    expectAll({
        {"{a:1}", C::InvalidSymbol, 1, 2},
        {"\xEF\xBB\xBF{}", C::InvalidSymbol, 1, 1},      // U+FEFF before the value
        {"[\xC2\xA0" "1]", C::InvalidSymbol, 1, 2},     // a no-break space is no whitespace
        {"-", C::InvalidSymbol, 1, 1},
        {"[-x]", C::InvalidSymbol, 1, 2},
        {"[1/2]", C::InvalidSymbol, 1, 3},
        {"NaN", C::InvalidSymbol, 1, 1},
        {"[Infinity]", C::InvalidSymbol, 1, 2},
        {"+1", C::InvalidSymbol, 1, 1},
        {".5", C::InvalidSymbol, 1, 1},
        {"truex", C::InvalidSymbol, 1, 1},
        {"[1,tru]", C::InvalidSymbol, 1, 4},
        {"['a']", C::InvalidSymbol, 1, 2},
        {"[1x]", C::InvalidSymbol, 1, 3},
        {"\x01", C::InvalidSymbol, 1, 1},
        {"\v1", C::InvalidSymbol, 1, 1},
    });
}

TEST(ErrorLocator, GrammarErrors)
{
    // In "[01]" the 0 ends a number and 1 starts a new token, so a comma is expected at column 3;
    // at top level "01" expects the end at column 2.
    expectAll({
        {"{\"a\":1,}", C::PropertyNameExpected, 1, 8},
        {"{1:2}", C::PropertyNameExpected, 1, 2},
        {"{]", C::PropertyNameExpected, 1, 2},
        {"[1,2,]", C::ValueExpected, 1, 6},
        {"{\"a\":", C::ValueExpected, 1, 6},
        {"{\"a\":}", C::ValueExpected, 1, 6},
        {"[,1]", C::ValueExpected, 1, 2},
        {"{,}", C::ValueExpected, 1, 2},
        {"[1,,2]", C::ValueExpected, 1, 4},
        {":", C::ValueExpected, 1, 1},
        {"]", C::ValueExpected, 1, 1},
        {"{\"a\" 1}", C::ColonExpected, 1, 6},
        {"{\"a\"}", C::ColonExpected, 1, 5},
        {"[1 2]", C::CommaExpected, 1, 4},
        {"{\"a\":1 \"b\":2}", C::CommaExpected, 1, 8},
        {"[01]", C::CommaExpected, 1, 3},
        {"{\"a\":1", C::CloseBraceExpected, 1, 7},
        {"{", C::CloseBraceExpected, 1, 2},
        {"[1", C::CloseBracketExpected, 1, 3},
        {"[[]", C::CloseBracketExpected, 1, 4},
        {"01", C::EndOfFileExpected, 1, 2},
        {"1 2", C::EndOfFileExpected, 1, 3},
        {"{}}", C::EndOfFileExpected, 1, 3},
        {"{}\n{}", C::EndOfFileExpected, 2, 1},
    });
}

TEST(ErrorLocator, CommentsAreRefused)
{
    // Comments are refused anywhere, even one left unclosed.
    expectAll({
        {"// note\n1", C::InvalidCommentToken, 1, 1},
        {"[1, /* x */ 2]", C::InvalidCommentToken, 1, 5},
        {"/* never closed", C::InvalidCommentToken, 1, 1},
        {"{\"a\":1}\n// trailing", C::InvalidCommentToken, 2, 1},
    });
}

TEST(ErrorLocator, ScannerFaultsPointAtTheTokenStart)
{
    // Each case points at the column where the string or number opens, not at the bad character.
    expectAll({
        {"\"abc", C::UnexpectedEndOfString, 1, 1},
        {"[\"a\nb\"]", C::UnexpectedEndOfString, 1, 2},
        {"[\"a\rb\"]", C::UnexpectedEndOfString, 1, 2},
        {"\"\\", C::UnexpectedEndOfString, 1, 1},
        {"[\"a\\\nb\"]", C::UnexpectedEndOfString, 1, 2}, // an escaped line break still ends it
        {"[1.]", C::UnexpectedEndOfNumber, 1, 2},
        {"1e", C::UnexpectedEndOfNumber, 1, 1},
        {"[1e+]", C::UnexpectedEndOfNumber, 1, 2},
        {"-1.e5", C::UnexpectedEndOfNumber, 1, 1},
        {"\"\\u12\"", C::InvalidUnicode, 1, 1},
        {"[\"\\uZZZZ\"]", C::InvalidUnicode, 1, 2},
        {"\"\\x\"", C::InvalidEscapeCharacter, 1, 1},
        {"\"\\'\"", C::InvalidEscapeCharacter, 1, 1},
        {"\"\\\xC3\xA9\"", C::InvalidEscapeCharacter, 1, 1},
        {"\"a\tb\"", C::InvalidCharacter, 1, 1},
        {"\"\x01\"", C::InvalidCharacter, 1, 1},
        {std::string("\"\0\"", 3), C::InvalidCharacter, 1, 1},
    });
}

TEST(ErrorLocator, LastFaultOfAStringStands)
{
    // When one string holds several faults, the last one is reported.
    expectAll({
        {"\"\\x\\u1\"", C::InvalidUnicode, 1, 1},
        {"\"\\u1\\x\"", C::InvalidEscapeCharacter, 1, 1},
        {"\"\\x\x01\"", C::InvalidCharacter, 1, 1},
        {"\"\\x", C::UnexpectedEndOfString, 1, 1},
    });
}

TEST(ErrorLocator, ScannerFaultComesBeforeTheGrammarErrorOfTheSameToken)
{
    // The second string of "{\"a\" \"b\\x\"}" also lacks a colon before it, but its bad escape is
    // reported, at column 6 where it opens.
    expectAll({
        {"{\"a\" \"b\\x\"}", C::InvalidEscapeCharacter, 1, 6},
        {"[1 1.]", C::UnexpectedEndOfNumber, 1, 4},
        {"{\"a\":1 x}", C::InvalidSymbol, 1, 8},
    });
}

TEST(ErrorLocator, LinesCountOnlyLineFeeds)
{
    expectAll({
        {"{\r\n  \"a\": 1,\r\n}", C::PropertyNameExpected, 3, 1},
        {"[1,\r\n  ]", C::ValueExpected, 2, 3},
        {"{\"a\":1,\r", C::PropertyNameExpected, 1, 9},    // the CR is the last column of its line
        {"[1,\r2\rx]", C::InvalidSymbol, 1, 7},            // CR alone starts no line
        {"{\n  \"a\": tru\n}", C::InvalidSymbol, 2, 8},
        {"[1,\n\n\n", C::ValueExpected, 4, 1},
        {"1\n\xEF\xBB\xBF", C::InvalidSymbol, 2, 1},
    });
}

TEST(ErrorLocator, ColumnsCountUtf16CodeUnits)
{
    // Trace for the first case: [ is column 1, the quote column 2, the emoji columns 3 and 4, the
    // closing quote 5, the space 6 and x 7.
    expectAll({
        {"[\"\xF0\x9F\x98\x80\" x]", C::InvalidSymbol, 1, 7},          // an astral character counts 2
        {"[\"\xC3\xA9\",x]", C::InvalidSymbol, 1, 6},                  // a 2-byte character counts 1
        {"[\"\xE2\x82\xAC\xF0\x9F\x98\x80\"\n,\xF0\x9F\x98\x80", C::InvalidSymbol, 2, 2},
        {"{\"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\":1,}", C::PropertyNameExpected, 1, 11},
    });
}

TEST(ErrorLocator, FirstTolerantErrorGivesCodeAndByteOffset)
{
    using E = std::pair<ParseErrorCode, std::size_t>;
    // Offsets count bytes: the same x that sits at column 7 is byte 8, because the emoji takes
    // four bytes but two UTF-16 units.
    EXPECT_EQ(firstTolerantError("{\"a\":"), (E{C::ValueExpected, 5}));
    EXPECT_EQ(firstTolerantError("{"), (E{C::CloseBraceExpected, 1}));
    EXPECT_EQ(firstTolerantError("[\"\xF0\x9F\x98\x80\" x]"), (E{C::InvalidSymbol, 8}));
    EXPECT_EQ(firstTolerantError("[1,2]"), std::nullopt);
}

TEST(ErrorLocator, Utf16ColumnOfCountsFromTheLastLineFeed)
{
    // Byte layout: a 0, b 1, LF 2, emoji 3 to 6, x 7, CR 8, LF 9, y 10, and the end of text at 11.
    const std::string text = "ab\n\xF0\x9F\x98\x80x\r\ny";
    EXPECT_EQ(utf16ColumnOf(text, 0), 1);
    EXPECT_EQ(utf16ColumnOf(text, 2), 3);  // the LF itself is the last column of line 1
    EXPECT_EQ(utf16ColumnOf(text, 3), 1);
    EXPECT_EQ(utf16ColumnOf(text, 7), 3);  // after the astral character
    EXPECT_EQ(utf16ColumnOf(text, 8), 4);  // the CR before the LF
    EXPECT_EQ(utf16ColumnOf(text, 10), 1);
    EXPECT_EQ(utf16ColumnOf(text, 11), 2); // end of text
}

TEST(ErrorLocator, DeepNestingIsLocatedWithoutRecursion)
{
    // Each unclosed level adds one column, so the error falls just past the 100000 brackets;
    // 100000 object openers of five characters each put it at column 500001.
    const std::string open(100000, '[');
    EXPECT_PARSE_ERROR(open, CloseBracketExpected, 1, 100001);
    EXPECT_EQ(locateError(open + std::string(100000, ']')).message, "Invalid JSON");
    std::string objects;
    for (int i = 0; i < 100000; ++i)
        objects += "{\"a\":";
    EXPECT_PARSE_ERROR(objects, ValueExpected, 1, 500001);
}
