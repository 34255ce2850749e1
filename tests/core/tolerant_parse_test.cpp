/*
 * Checks the tolerant JSON scanner and parser by turning their output into short text lists and
 * comparing those lists with expected ones. scanAll renders each token of the scanner as
 * "kind@offset+length", with "!code" added for a fault. RecordingSink renders each parse event the
 * same way, and parseEvents runs tolerantParse over it. The tests cover tokens tiling the text,
 * the number and string grammar, decoding to WTF-8, recovery after errors, the comment and
 * trailing-comma options, a sink stopping the parse, very deep nesting, and the exact names of the
 * error codes.
 */
#include "core/tolerant_parse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace zendrel;

namespace {

const char* kindName(TokenKind kind)
{
    // The array is indexed by the enum's underlying value, so its order must follow the order of
    // TokenKind's enumerators.
    static const char* names[] = {"{", "}", "[", "]", ":", ",", "string", "number", "true", "false", "null",
                                  "line-comment", "block-comment", "break", "space", "unrecognised", "end"};
    return names[static_cast<int>(kind)];
}

// Every token of the text as "kind@offset+length" with "!code" for a fault.
std::vector<std::string> scanAll(std::string_view text)
{
    std::vector<std::string> out;
    TolerantScanner scanner(text);
    // The loop returns only after the end token has been recorded, so every expected list ends
    // with "end@N+0", where N is the text's size in bytes.
    for (;;) {
        const Token t = scanner.next();
        std::string s = std::string(kindName(t.kind)) + "@" + std::to_string(t.offset) + "+" + std::to_string(t.length);
        // The fault number is the enum value; by the name table in ErrorCodeNamesAreExact, 11 is
        // UnexpectedEndOfComment, 12 UnexpectedEndOfString, 13 UnexpectedEndOfNumber, 14
        // InvalidUnicode, 15 InvalidEscapeCharacter and 16 InvalidCharacter.
        if (t.fault != ParseErrorCode::None)
            s += "!" + std::to_string(static_cast<int>(t.fault));
        out.push_back(s);
        if (t.kind == TokenKind::EndOfText)
            return out;
    }
}

// Records every event as a short text: offsets and lengths are byte counts.
class RecordingSink : public TolerantParseSink {
public:
    // The SIZE_MAX default means the count never reaches the limit, so the parse runs to the end.
    explicit RecordingSink(std::string_view text, std::size_t stopAfter = SIZE_MAX)
        : m_text(text), m_stopAfter(stopAfter)
    {
    }
    void onObjectBegin(std::size_t offset) override { add("{@" + std::to_string(offset)); }
    void onObjectEnd(std::size_t offset, std::size_t length) override { add("}@" + at(offset, length)); }
    void onArrayBegin(std::size_t offset) override { add("[@" + std::to_string(offset)); }
    void onArrayEnd(std::size_t offset, std::size_t length) override { add("]@" + at(offset, length)); }
    void onMemberName(const Token& name) override
    {
        add("name " + std::string(decodeString(m_text, name, m_buffer)) + "@" + at(name.offset, name.length));
    }
    void onLiteral(const Token& value) override
    {
        // Literals use their raw text, so a string value keeps its quotes and escapes undecoded,
        // as in "x\n" at 10+5.
        add(std::string(kindName(value.kind)) + " " + std::string(value.raw(m_text)) + "@" + at(value.offset, value.length));
    }
    void onSeparator(char separator, std::size_t offset) override { add(std::string(1, separator) + "@" + std::to_string(offset)); }
    void onError(ParseErrorCode code, std::size_t offset, std::size_t length) override
    {
        add("error " + std::string(errorCodeName(code)) + "@" + at(offset, length));
    }

    std::vector<std::string> events;

private:
    static std::string at(std::size_t offset, std::size_t length) { return std::to_string(offset) + "+" + std::to_string(length); }
    void add(std::string event)
    {
        events.push_back(std::move(event));
        // stop() is called once the count reaches the limit; with a limit of 3, the parse of
        // "[1,2,3]" records only "[", "1" and ",".
        if (events.size() >= m_stopAfter)
            stop();
    }
    std::string_view m_text;
    std::size_t m_stopAfter;
    std::string m_buffer;
};

// Default options leave comments and trailing commas as errors.
std::vector<std::string> parseEvents(std::string_view text, TolerantParseOptions options = {})
{
    RecordingSink sink(text);
    tolerantParse(text, sink, options);
    return sink.events;
}

using V = std::vector<std::string>;

} // namespace

TEST(TolerantScanner, TokensOfEveryKindTileTheText)
{
    // "\r\n" is one break of length 2, while a lone "\r" is a break of length 1; the line comment
    // stops before its break.
    EXPECT_EQ(scanAll("{ \"a\" :[1,true]}\r\n\tfalse null\r// c\n/* b */"),
              (V{"{@0+1", "space@1+1", "string@2+3", "space@5+1", ":@6+1", "[@7+1", "number@8+1", ",@9+1",
                 "true@10+4", "]@14+1", "}@15+1", "break@16+2", "space@18+1", "false@19+5", "space@24+1",
                 "null@25+4", "break@29+1", "line-comment@30+4", "break@34+1", "block-comment@35+7", "end@42+0"}));
}

TEST(TolerantScanner, NumbersFollowTheJsonGrammar)
{
    struct Case {
        const char* text;
        V tokens;
    };
    // A leading zero ends a number, so "01" gives two numbers and "-01.5" gives "-0" and "1.5".
    // "1." and "1e+" keep their dangling part inside the faulty number token, while "+" cannot
    // start a number, so "+1" is one unrecognised word of length 2.
    const Case cases[] = {
        {"-0.5e+10", {"number@0+8", "end@8+0"}},
        {"01", {"number@0+1", "number@1+1", "end@2+0"}},
        {"-01.5", {"number@0+2", "number@2+3", "end@5+0"}},
        {"1.", {"number@0+2!13", "end@2+0"}},
        {"1.x", {"number@0+2!13", "unrecognised@2+1", "end@3+0"}},
        {"1e+", {"number@0+3!13", "end@3+0"}},
        {"1E5", {"number@0+3", "end@3+0"}},
        {"-", {"unrecognised@0+1", "end@1+0"}},
        {"-x1", {"unrecognised@0+1", "unrecognised@1+2", "end@3+0"}},
        {"+1", {"unrecognised@0+2", "end@2+0"}},
        {"12abc", {"number@0+2", "unrecognised@2+3", "end@5+0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanAll(c.text), c.tokens) << c.text;
}

TEST(TolerantScanner, WordsSlashesAndLineBreaks)
{
    struct Case {
        const char* text;
        V tokens;
    };
    // A keyword followed by word characters becomes a single unrecognised word ("nullx"). A colon
    // splits a word. A slash that does not open a comment is an unrecognised token of its own. An
    // unclosed block comment runs to the end of the text and carries fault 11.
    const Case cases[] = {
        {"nullx", {"unrecognised@0+5", "end@5+0"}},
        {"tru:e", {"unrecognised@0+3", ":@3+1", "unrecognised@4+1", "end@5+0"}},
        {"\xEF\xBB\xBF\xC2\xA0x", {"unrecognised@0+6", "end@6+0"}}, // U+FEFF and no-break space are word characters
        {"a/b", {"unrecognised@0+1", "unrecognised@1+1", "unrecognised@2+1", "end@3+0"}},
        {"/* open", {"block-comment@0+7!11", "end@7+0"}},
        {"/**/", {"block-comment@0+4", "end@4+0"}},
        {"//x\r\n", {"line-comment@0+3", "break@3+2", "end@5+0"}},
        {"\r\r\n\n", {"break@0+1", "break@1+2", "break@3+1", "end@4+0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanAll(c.text), c.tokens) << c.text;
}

TEST(TolerantScanner, StringsEndAtTheQuoteALineBreakOrTheEnd)
{
    struct Case {
        std::string text;
        V tokens;
    };
    const Case cases[] = {
        {"\"a\\\"b\"x", {"string@0+6", "unrecognised@6+1", "end@7+0"}},
        {"\"abc", {"string@0+4!12", "end@4+0"}},
        {"\"ab\ncd\"", {"string@0+3!12", "break@3+1", "unrecognised@4+2", "string@6+1!12", "end@7+0"}},
        {"\"a\\\r\n\"", {"string@0+3!12", "break@3+2", "string@5+1!12", "end@6+0"}},
        {"\"a\\", {"string@0+3!12", "end@3+0"}},
        {"\"\\q\\u12\"", {"string@0+8!14", "end@8+0"}},
        {"\"\\u12\\q\"", {"string@0+8!15", "end@8+0"}},
        {"\"a\tb\"", {"string@0+5!16", "end@5+0"}},
        {std::string("\"\0\"", 3), {"string@0+3!16", "end@3+0"}},
        {"\"\\\xF0\x9F\x98\x80\"", {"string@0+7!15", "end@7+0"}}, // the whole character is the bad escape
        {"\"0123456789abcdef\\n0123456789abcdef\"", {"string@0+36", "end@36+0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scanAll(c.text), c.tokens) << c.text;
}

TEST(TolerantScanner, StringValuesDecodeToWtf8)
{
    struct Case {
        std::string raw;
        std::string value;
    };
    // An escaped surrogate pair joins into one 4-byte character. A lone or reversed surrogate is
    // written as its own 3-byte sequence. A bad escape is dropped, even between the two halves of
    // a pair, which then still join. An unterminated string decodes whatever it holds, and a final
    // lone backslash adds nothing.
    const Case cases[] = {
        {R"("plain")", "plain"},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {R"("\u0041\u00e9\u20AC")", "A\xC3\xA9\xE2\x82\xAC"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},          // a pair becomes one character
        {R"("\ud800")", "\xED\xA0\x80"},                    // a lone high surrogate stays
        {R"("\udc00\ud800")", "\xED\xB0\x80\xED\xA0\x80"},  // reversed: two lone surrogates
        {R"("\ud800x\udc00")", "\xED\xA0\x80x\xED\xB0\x80"},
        {R"("\ud800\u0041")", "\xED\xA0\x80" "A"},
        {R"("\ud83d\u12\ude00")", "\xF0\x9F\x98\x80"},          // a dropped bad escape between the halves
        {R"("\u0000")", std::string("\0", 1)},
        {R"("a\qb\u12xc")", "abxc"},                          // bad escapes are dropped
        {"\"\xF0\x9F\x98\x80\\n\"", "\xF0\x9F\x98\x80\n"},
        {"\"open\\n", "open\n"},
        {"\"open\\", "open"},
    };
    // A single buffer is reused across cases, and each decoded result is compared before the next
    // decode.
    std::string buffer;
    for (const Case& c : cases) {
        TolerantScanner scanner(c.raw);
        const Token t = scanner.next();
        ASSERT_EQ(t.kind, TokenKind::String) << c.raw;
        EXPECT_EQ(decodeString(c.raw, t, buffer), c.value) << c.raw;
    }
}

TEST(TolerantScanner, StringWithoutEscapesIsAViewOfTheText)
{
    const std::string text = "[\"abc\"]";
    // The scanner starts at byte 1, the opening quote, so the token skips the "[".
    TolerantScanner scanner(text, 1);
    const Token t = scanner.next();
    EXPECT_FALSE(t.hasEscapes);
    std::string buffer;
    const std::string_view value = decodeString(text, t, buffer);
    EXPECT_EQ(value, "abc");
    // Without escapes, decodeString returns a view into the text itself, starting just past the
    // opening quote, and leaves the buffer unused.
    EXPECT_EQ(value.data(), text.data() + 2);
}

TEST(TolerantParse, EventsOfASmallDocument)
{
    const std::string text = "{\"a\": [1, \"x\\n\"],\r\n \"b\\u00e9\" : {\"c\":true, \"d\":null}, \"e\":-2.5e3}";
    // Begin events carry only an offset. End events carry the bracket's offset and a length of 1.
    // Member names are reported with the raw token's span, quotes included, so "a" is at 1+3.
    EXPECT_EQ(parseEvents(text),
              (V{"{@0", "name a@1+3", ":@4", "[@6", "number 1@7+1", ",@8", "string \"x\\n\"@10+5", "]@15+1", ",@16",
                 "name b\xC3\xA9@20+9", ":@30", "{@32", "name c@33+3", ":@36", "true true@37+4", ",@41",
                 "name d@43+3", ":@46", "null null@47+4", "}@51+1", ",@52", "name e@54+3", ":@57",
                 "number -2.5e3@58+6", "}@64+1"}));
}

TEST(TolerantParse, ScalarRootsAndSurroundingWhitespace)
{
    // Whitespace and line breaks around a scalar root produce no events.
    EXPECT_EQ(parseEvents(" \t\r\n\"s\"\n"), (V{"string \"s\"@4+3"}));
    EXPECT_EQ(parseEvents("false"), (V{"false false@0+5"}));
    EXPECT_EQ(parseEvents("[]"), (V{"[@0", "]@1+1"}));
}

TEST(TolerantParse, ReadsOnAfterErrors)
{
    // A missing comma is reported on the next value's span, before that value's own event. The
    // second comma gives ValueExpected and is still reported as a separator. "x" gives
    // InvalidSymbol, and the "]" after a comma gives ValueExpected but still closes the array.
    EXPECT_EQ(parseEvents("[1 2,,x]"),
              (V{"[@0", "number 1@1+1", "error CommaExpected@3+1", "number 2@3+1", ",@4", "error ValueExpected@5+1",
                 ",@5", "error InvalidSymbol@6+1", "error ValueExpected@7+1", "]@7+1"}));
    // After ColonExpected, the parser resumes at the comma, and the value 1 gets no literal event.
    EXPECT_EQ(parseEvents("{\"a\" 1, \"b\":}"),
              (V{"{@0", "name a@1+3", "error ColonExpected@5+1", ",@6", "name b@8+3", ":@11",
                 "error ValueExpected@12+1", "}@12+1"}));
    // At the end of the text, each open container is closed with a zero-length end at offset 7,
    // followed by its own missing-bracket error, innermost first.
    EXPECT_EQ(parseEvents("{\"a\":[1"),
              (V{"{@0", "name a@1+3", ":@4", "[@5", "number 1@6+1", "]@7+0", "error CloseBracketExpected@7+0",
                 "}@7+0", "error CloseBraceExpected@7+0"}));
    // The second root value is reported only as EndOfFileExpected and produces no literal event.
    EXPECT_EQ(parseEvents("1 2"), (V{"number 1@0+1", "error EndOfFileExpected@2+1"}));
    EXPECT_EQ(parseEvents(""), (V{"error ValueExpected@0+0"}));
}

TEST(TolerantParse, ScannerFaultIsReportedBeforeTheGrammarError)
{
    // The scanner's fault on "2." comes first, then the grammar's CommaExpected, both covering
    // 3+2, and then the literal itself.
    EXPECT_EQ(parseEvents("[1 2.]"),
              (V{"[@0", "number 1@1+1", "error UnexpectedEndOfNumber@3+2", "error CommaExpected@3+2",
                 "number 2.@3+2", "]@5+1"}));
}

TEST(TolerantParse, CommentsAndTrailingCommasDependOnTheOptions)
{
    const std::string text = "[1, /* x */ 2, // y\n]";
    // By default, each comment is an InvalidCommentToken error that covers the whole comment, and
    // the comma before "]" leads to ValueExpected.
    EXPECT_EQ(parseEvents(text),
              (V{"[@0", "number 1@1+1", ",@2", "error InvalidCommentToken@4+7", "number 2@12+1", ",@13",
                 "error InvalidCommentToken@15+4", "error ValueExpected@20+1", "]@20+1"}));
    // Taken with the cases below, the first option flag allows comments and the second allows
    // trailing commas.
    EXPECT_EQ(parseEvents(text, {true, true}), (V{"[@0", "number 1@1+1", ",@2", "number 2@12+1", ",@13", "]@20+1"}));
    EXPECT_EQ(parseEvents("{\"a\":1,}", {false, true}), (V{"{@0", "name a@1+3", ":@4", "number 1@5+1", ",@6", "}@7+1"}));
    // With comments allowed, an unclosed comment still reports its scanner fault, and the empty
    // document then has no value.
    EXPECT_EQ(parseEvents("/* open", {true, false}),
              (V{"error UnexpectedEndOfComment@0+7", "error ValueExpected@7+0"}));
}

TEST(TolerantParse, SinkCanStopTheParse)
{
    RecordingSink sink("[1,2,3]", 3);
    tolerantParse("[1,2,3]", sink);
    EXPECT_EQ(sink.events, (V{"[@0", "number 1@1+1", ",@2"}));
}

TEST(TolerantParse, DeepNestingNeedsNoRecursion)
{
    struct Counter : TolerantParseSink {
        void onArrayBegin(std::size_t) override { ++begins; }
        // Lengths are summed instead of counting ends, so an unclosed array, whose end has length
        // 0, adds nothing to the total.
        void onArrayEnd(std::size_t, std::size_t length) override { ends += length; }
        void onError(ParseErrorCode, std::size_t, std::size_t) override { ++errors; }
        std::size_t begins = 0, ends = 0, errors = 0;
    };
    const std::size_t depth = 1000000;
    Counter closed;
    // There are a million nested arrays, each closed by a single "]".
    tolerantParse(std::string(depth, '[') + std::string(depth, ']'), closed);
    EXPECT_EQ(closed.begins, depth);
    EXPECT_EQ(closed.ends, depth);
    EXPECT_EQ(closed.errors, 0u);

    Counter open;
    tolerantParse(std::string(depth, '['), open);
    EXPECT_EQ(open.begins, depth);
    EXPECT_EQ(open.ends, 0u);
    // Each unclosed array gives exactly one error, a CloseBracketExpected.
    EXPECT_EQ(open.errors, depth);
}

TEST(TolerantParse, ErrorCodeNamesAreExact)
{
    const char* names[] = {"InvalidSymbol", "InvalidNumberFormat", "PropertyNameExpected", "ValueExpected",
                           "ColonExpected", "CommaExpected", "CloseBraceExpected", "CloseBracketExpected",
                           "EndOfFileExpected", "InvalidCommentToken", "UnexpectedEndOfComment",
                           "UnexpectedEndOfString", "UnexpectedEndOfNumber", "InvalidUnicode",
                           "InvalidEscapeCharacter", "InvalidCharacter"};
    // The codes run from 1 to 16, in the order of the names array, so code i maps to names[i - 1].
    for (int i = 1; i <= 16; ++i)
        EXPECT_EQ(errorCodeName(static_cast<ParseErrorCode>(i)), names[i - 1]);
}
