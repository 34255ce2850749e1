/*
 * Pins the text forms a DocumentStore value can take: numberText's shortest digits, scalarText for
 * display, compact jsonText, indentedJsonText with two-space indentation, a streaming writer that
 * hands chunks to a sink or a FILE, containerSummary counts and inlinePreview's shallow,
 * length-limited shape. The parse helper reads documents through readDocument, and compact and
 * preview render a document from its root. Several cases show that the writers handle very deep
 * nesting and that preview length is counted in UTF-16 units.
 */
#include "core/text_forms.h"

#include "core/number_text.h"
#include "core/read_document.h"
#include "core/wtf8.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace zendrel {
namespace {

DocumentStore parse(std::string_view json)
{
    ReadResult r = readDocument("t.json", json);
    // On a read failure the test records a non-fatal failure and continues with a
    // default-constructed store.
    if (!r.store) {
        ADD_FAILURE() << "not read: " << json << " " << (r.error ? r.error->text() : "");
        return {};
    }
    return std::move(*r.store);
}

std::string compact(std::string_view json)
{
    DocumentStore store = parse(json);
    return jsonText(store, store.root());
}

std::string preview(std::string_view json)
{
    DocumentStore store = parse(json);
    return inlinePreview(store, store.root());
}

std::string repeat(std::string_view piece, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out.append(piece);
    return out;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(NumberText, ShortestDigitsInEachLayout)
{
    struct Case { double value; const char* text; };
    const Case cases[] = {
        {0.0, "0"},
        {-0.0, "0"},
        {100, "100"},
        {-7, "-7"},
        {1.5, "1.5"},
        {-1.5, "-1.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000"},
        {123456789012345680000.0, "123456789012345680000"},
        {9007199254740993.0, "9007199254740992"},
        {1e-7, "1e-7"},
        {1.5e-7, "1.5e-7"},
        {0.000001, "0.000001"},
        {0.0000015, "0.0000015"},
        {-1.5e300, "-1.5e+300"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {123.456, "123.456"},
        {kInf, "Infinity"},
        {-kInf, "-Infinity"},
    };
    // Integers up to 1e20 are written in full while 1e21 switches to exponent form with an
    // explicit +. Small values switch at 1e-7, both zeros print as 0, and infinities print as
    // words. 9007199254740993 is not a double, so it is stored, and printed, as 9007199254740992.
    for (const Case& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.text;
}

TEST(ScalarForms, ScalarTextAndJsonTextOfStandaloneScalars)
{
    struct Case { Scalar value; const char* scalar; const char* json; };
    const Case cases[] = {
        {Scalar::null(), "null", "null"},
        {Scalar::fromBool(true), "true", "true"},
        {Scalar::fromBool(false), "false", "false"},
        {Scalar::fromNumber(kInf), "Infinity", "null"},
        {Scalar::fromNumber(-kInf), "-Infinity", "null"},
        {Scalar::fromNumber(-0.0), "0", "0"},
        {Scalar::fromNumber(2.5), "2.5", "2.5"},
        {Scalar::fromString("a\"b"), "a\"b", "\"a\\\"b\""},
        {Scalar::fromString(""), "", "\"\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scalarText(c.value), c.scalar);
        // Infinities are shown as words by scalarText but become null in jsonText, which has no
        // infinity; strings are raw in scalarText and quoted and escaped in jsonText.
        EXPECT_EQ(jsonText(c.value), c.json);
    }
}

TEST(ScalarForms, SameValueComparesByKindAndValue)
{
    EXPECT_TRUE(Scalar::fromNumber(1).sameValue(Scalar::fromNumber(1.0)));
    // Zero and negative zero count as the same value even though their sign bits differ.
    EXPECT_TRUE(Scalar::fromNumber(0.0).sameValue(Scalar::fromNumber(-0.0)));
    EXPECT_FALSE(Scalar::fromNumber(1).sameValue(Scalar::fromString("1")));
    EXPECT_FALSE(Scalar::fromString("a").sameValue(Scalar::fromString("b")));
    EXPECT_TRUE(Scalar::null().sameValue(Scalar::null()));
    EXPECT_FALSE(Scalar::fromBool(true).sameValue(Scalar::fromBool(false)));
    EXPECT_FALSE(Scalar::null().sameValue(Scalar::fromBool(false)));
}

TEST(JsonText, StringEscapes)
{
    struct Case { std::string text; std::string json; };
    const std::vector<Case> cases = {
        {"plain", "\"plain\""},
        {"q\"b\\", "\"q\\\"b\\\\\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
        {"\x7f/", "\"\x7f/\""},
        {"\xE2\x80\xA8\xE2\x80\xA9", "\"\xE2\x80\xA8\xE2\x80\xA9\""},
        {"\xED\xA0\x80", "\"\\ud800\""},
        {"x\xED\xBF\xBFy", "\"x\\udfffy\""},
        {"\xED\x9F\xBF", "\"\xED\x9F\xBF\""},          // U+D7FF is no surrogate
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},  // an astral character as is
        {"\xED\xA0\xBD\xED\xB8\x80", "\"\xF0\x9F\x98\x80\""}, // a pair spelled as two surrogates
        {"\xED\xB8\x80\xED\xA0\xBD", "\"\\ude00\\ud83d\""},   // low before high: both lone
    };
    for (const Case& c : cases) EXPECT_EQ(jsonString(c.text), c.json) << c.json;
}

TEST(JsonText, DocumentsInCompactForm)
{
    struct Case { const char* input; const char* json; };
    const Case cases[] = {
        {" { \"b\" : [ 1 , 2.50 , true , null ] , \"a\" : { } , \"c\" : [ ] } ", "{\"b\":[1,2.5,true,null],\"a\":{},\"c\":[]}"},
        {"{\"x\":1,\"2\":2,\"1\":1,\"01\":3}", "{\"1\":1,\"2\":2,\"x\":1,\"01\":3}"},
        {"[\"\\u0041\\ud800\\/\\u2028\"]", "[\"A\\ud800/\xE2\x80\xA8\"]"},
        {"[1e21, 1E-7, -0, 0.1e1, 1e400]", "[1e+21,1e-7,0,1,null]"},
        {"\"top\"", "\"top\""},
        {"[[[]]]", "[[[]]]"},
    };
    // Compact output drops whitespace and normalises number spellings, and writes the overflowing
    // 1e400 as null. Keys that look like array indices come first in ascending order and the rest
    // follow in text order, so "01", which has a leading zero, stays after "x".
    for (const Case& c : cases) EXPECT_EQ(compact(c.input), c.json) << c.input;
}

TEST(JsonText, SubtreeAndScalarNodes)
{
    DocumentStore store = parse("{\"a\":{\"b\":[1,\"x\\ny\"]},\"n\":-1e400}");
    EXPECT_EQ(jsonText(store, *store.valueAt({PathSegment::ofKey("a")})), "{\"b\":[1,\"x\\ny\"]}");
    NodeId s = *store.valueAt({PathSegment::ofKey("a"), PathSegment::ofKey("b"), PathSegment::ofIndex(1)});
    EXPECT_EQ(jsonText(store, s), "\"x\\ny\"");
    EXPECT_EQ(scalarText(store, s), "x\ny");
    NodeId n = *store.valueAt({PathSegment::ofKey("n")});
    // -1e400 overflows to -Infinity, which jsonText writes as null while scalarText shows the
    // word.
    EXPECT_EQ(jsonText(store, n), "null");
    EXPECT_EQ(scalarText(store, n), "-Infinity");
}

TEST(JsonText, IndentedLayout)
{
    struct Case { const char* input; const char* json; };
    const Case cases[] = {
        {"{\"a\":1,\"b\":[1,{\"c\":null}],\"d\":{},\"e\":[]}",
         "{\n  \"a\": 1,\n  \"b\": [\n    1,\n    {\n      \"c\": null\n    }\n  ],\n  \"d\": {},\n  \"e\": []\n}"},
        {"[]", "[]"},
        {"{}", "{}"},
        {"7", "7"},
        {"[[\"s\"]]", "[\n  [\n    \"s\"\n  ]\n]"},
    };
    for (const Case& c : cases) {
        DocumentStore store = parse(c.input);
        EXPECT_EQ(indentedJsonText(store, store.root()), c.json) << c.input;
    }
}

TEST(JsonText, DeepDocumentWithoutRecursion)
{
    // Arrays and objects nested 100000 deep must come back unchanged, and inlinePreview still
    // stops two levels down.
    const std::size_t depth = 100000;
    std::string json = repeat("[", depth) + repeat("]", depth);
    DocumentStore store = parse(json);
    EXPECT_EQ(jsonText(store, store.root()), json);
    std::string nested = repeat("{\"k\":", depth) + "0" + repeat("}", depth);
    DocumentStore objects = parse(nested);
    EXPECT_EQ(jsonText(objects, objects.root()), nested);
    EXPECT_EQ(inlinePreview(objects, objects.root()), "{\"k\": {\"k\": \"...\"}}");
}

TEST(JsonText, StreamingMatchesWholeTextInSmallChunks)
{
    std::string json = "{\"rows\":[";
    for (int i = 0; i < 2000; ++i) json += (i ? "," : "") + std::string("{\"id\":") + std::to_string(i) + ",\"s\":\"\\t\"}";
    json += "]}";
    DocumentStore store = parse(json);
    for (JsonLayout layout : {JsonLayout::Compact, JsonLayout::Indented}) {
        std::string streamed;
        std::size_t chunks = 0;
        // The last argument is the chunk size. With 4096 and tens of kilobytes of output, the sink
        // must be called more than five times, and the joined chunks must equal the whole-text
        // output for each layout.
        bool done = writeJsonText(store, store.root(), layout, [&](std::string_view chunk) {
            ++chunks;
            streamed.append(chunk);
            return true;
        }, 4096);
        EXPECT_TRUE(done);
        EXPECT_GT(chunks, 5u);
        EXPECT_EQ(streamed, layout == JsonLayout::Compact ? jsonText(store, store.root())
                                                          : indentedJsonText(store, store.root()));
    }
}

TEST(JsonText, StreamingStopsWhenTheSinkSaysSo)
{
    std::string json = "[" + repeat("\"abcdefghij\",", 10000) + "0]";
    DocumentStore store = parse(json);
    std::size_t calls = 0;
    // The sink returns true only on its first call, so writing stops after the second chunk and
    // writeJsonText reports false.
    bool done = writeJsonText(store, store.root(), JsonLayout::Compact, [&](std::string_view) { return ++calls < 2; }, 1024);
    EXPECT_FALSE(done);
    EXPECT_EQ(calls, 2u);
}

TEST(JsonText, StreamingToAFile)
{
    DocumentStore store = parse("{\"a\":[1,\"\xC3\xA9\"]}");
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // The FILE form writes indented text with no trailing newline and copies the string's
    // multibyte bytes unchanged.
    EXPECT_TRUE(writeJsonText(store, store.root(), JsonLayout::Indented, f));
    std::rewind(f);
    std::string read(256, '\0');
    read.resize(std::fread(read.data(), 1, read.size(), f));
    std::fclose(f);
    EXPECT_EQ(read, "{\n  \"a\": [\n    1,\n    \"\xC3\xA9\"\n  ]\n}");
}

TEST(ContainerSummary, CountsElementsAndMembers)
{
    struct Case { const char* input; const char* summary; };
    const Case cases[] = {{"{}", "{0}"}, {"[]", "[0]"}, {"[1,[2,3],4]", "[3]"}, {"{\"a\":1,\"b\":{}}", "{2}"}, {"1", ""}};
    for (const Case& c : cases) {
        DocumentStore store = parse(c.input);
        EXPECT_EQ(containerSummary(store, store.root()), c.summary) << c.input;
    }
    std::string big = "[" + repeat("0,", 12345) + "0]";
    DocumentStore store = parse(big);
    EXPECT_EQ(containerSummary(store, store.root()), "[12346]");
    // A scalar root has an empty summary, while scalarText of a container returns that container's
    // summary.
    EXPECT_EQ(scalarText(store, store.root()), "[12346]");
}

TEST(InlinePreview, ShapesTwoLevelsDeep)
{
    struct Case { const char* input; const char* preview; };
    const Case cases[] = {
        {"{\"a\":1,\"b\":[1,2],\"c\":{\"d\":{\"e\":1}}}", "{\"a\": 1, \"b\": [1, 2], \"c\": {\"d\": \"...\"}}"},
        {"[[1,[2]]]", "[[1, [\"...\"]]]"},
        {"[[[]]]", "[[[\"...\"]]]"},
        {"[[{}]]", "[[\"...\"]]"},
        {"[]", "[]"},
        {"{}", "{}"},
        {"[{}, []]", "[{}, []]"},
        {"\"a\\nb\"", "\"a\\nb\""},
        {"[1e400, -0, true, null]", "[null, 0, true, null]"},
        {"{\"2\":0,\"1\":{\"x\":[]}}", "{\"1\": {\"x\": [\"...\"]}, \"2\": 0}"},
    };
    // Two levels are written out. One level further, an object becomes the string "..." while an
    // array becomes ["..."], empty or not, and empty containers at the first level stay {} and [].
    for (const Case& c : cases) EXPECT_EQ(preview(c.input), c.preview) << c.input;
}

TEST(InlinePreview, CutsAtTheLimitWithEllipsis)
{
    std::string ints = "[" + repeat("1,", 99) + "1]";
    std::string p = preview(ints);
    // The limit is 160 UTF-16 units: a preview that would be longer keeps its first 159 units and
    // appends an ellipsis, here "[" plus 158 characters plus the ellipsis.
    EXPECT_EQ(wtf8::utf16Length(p), 160u);
    EXPECT_EQ(p, "[" + repeat("1, ", 53).substr(0, 158) + "\xE2\x80\xA6");

    // Exactly at the limit: no cut.
    std::string exact = "\"" + repeat("x", 158) + "\"";
    // The opening quote, 158 x and the closing quote make exactly 160 units, so nothing is cut.
    EXPECT_EQ(preview(exact), exact);
    // One more unit: cut.
    EXPECT_EQ(preview("\"" + repeat("x", 159) + "\""), "\"" + repeat("x", 158) + "\xE2\x80\xA6");

    // Escapes count by their written length.
    std::string p2 = preview("\"" + repeat("\\u0001", 100) + "\"");
    // Escapes count at their written length: 1 + 26 × 6 = 157 units, and two units of the 27th
    // escape bring the total to 159 before the ellipsis.
    EXPECT_EQ(p2, "\"" + repeat("\\u0001", 26) + "\\u\xE2\x80\xA6");

    // A cut through an astral character keeps its high surrogate.
    std::string astral = preview("\"" + repeat("x", 157) + "\xF0\x9F\x98\x80" "yy\"");
    // The quote and 157 x take 158 units. The astral character needs two, so only its high
    // surrogate fits as unit 159, in its three-byte form, and the ellipsis makes 160.
    EXPECT_EQ(astral, "\"" + repeat("x", 157) + "\xED\xA0\xBD" "\xE2\x80\xA6");
    EXPECT_EQ(wtf8::utf16Length(astral), 160u);
}

TEST(InlinePreview, LongArraysAndStringsStopAtTheLimit)
{
    std::string huge = "[" + repeat("12345,", 200000) + "{\"k\":\"" + std::string(500000, 'a') + "\"}]";
    DocumentStore store = parse(huge);
    // The array is cut the same way as a short one: 23 × 7 = 161 characters cover the 158 kept
    // after "[", then the ellipsis.
    EXPECT_EQ(inlinePreview(store, store.root()), "[" + repeat("12345, ", 23).substr(0, 158) + "\xE2\x80\xA6");
    NodeId last = store.child(store.root(), store.size(store.root()) - 1);
    // The prefix {"k": " takes 7 units, leaving 152 of the string: 7 + 152 + the ellipsis = 160.
    EXPECT_EQ(inlinePreview(store, last), "{\"k\": \"" + std::string(152, 'a') + "\xE2\x80\xA6");
}

} // namespace
} // namespace zendrel
