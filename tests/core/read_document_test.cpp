/*
 * Tests readDocument and the DocumentStore it fills. Covered are key order and repeated keys,
 * object shapes, numbers and the literals kept for them, string escapes, deep nesting, path lookup
 * and scalar edits, and cancellation. Also covered are the JSON Lines reading chosen by file name
 * and the line and column of parse errors. The read helper turns a failed read into a test failure
 * but still returns a document, so a test can go on. The readError helper does the reverse for
 * reads that should fail.
 */
#include "core/read_document.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

using namespace zendrel;

namespace zendrel {
// gtest finds PrintTo by argument-dependent lookup, so it sits in namespace zendrel beside
// ParseError. A failing comparison of errors then prints the error's text.
void PrintTo(const ParseError& e, std::ostream* os) { *os << e.text(); }
} // namespace zendrel

namespace {

DocumentStore read(std::string_view name, std::string_view text)
{
    ReadResult r = readDocument(name, text);
    if (!r.store) {
        ADD_FAILURE() << name << ": " << r.error->text();
        // Returns the document for null rather than dereferencing the empty optional below.
        return readDocument("x.json", "null").store.value();
    }
    return std::move(*r.store);
}

ParseError readError(std::string_view name, std::string_view text)
{
    ReadResult r = readDocument(name, text);
    EXPECT_FALSE(r.store) << "expected a parse error for " << name;
    // When the read unexpectedly succeeds, a default ParseError still gives the caller a value to
    // compare.
    return r.error.value_or(ParseError{});
}

std::vector<std::string> keysOf(const DocumentStore& s, NodeId object)
{
    std::vector<std::string> keys;
    // Collects the keys in stored child order, which the tests compare with the expected order.
    for (std::size_t i = 0; i < s.size(object); ++i) keys.emplace_back(s.key(s.child(object, i)));
    return keys;
}

Path P(std::initializer_list<PathSegment> segments) { return Path(segments); }
PathSegment K(const char* k) { return PathSegment::ofKey(k); }
PathSegment I(std::uint64_t i) { return PathSegment::ofIndex(i); }

} // namespace

TEST(ReadDocument, ObjectKeysFollowKeyOrderAndRepeatedKeysKeepTheirFirstPlace)
{
    // The repeated "a" keeps the place of its first appearance but takes the value 3 from its
    // last.
    DocumentStore s = read("a.json", R"({"a":1,"b":2,"a":3})");
    EXPECT_EQ(keysOf(s, s.root()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(s.number(*s.member(s.root(), "a")), 3);

    // Integer keys up to 4294967294 come first, in ascending order, and the rest follow in
    // insertion order. "01" is not in canonical form and 4294967295 is past that range, so both
    // stay among the other keys.
    DocumentStore t = read("a.json", R"({"b":1,"2":2,"a":3,"1":4,"01":5,"4294967295":6,"4294967294":7})");
    EXPECT_EQ(keysOf(t, t.root()),
              (std::vector<std::string>{"1", "2", "4294967294", "b", "a", "01", "4294967295"}));
}

TEST(ReadDocument, ObjectsShareAShapeExactlyWhenTheirStoredKeysMatch)
{
    // Shape ids are compared pairwise: two objects share one exactly when their stored key lists
    // match. So {"a":1,"b":2,"a":3} matches {"a":1,"b":2}, while {"b":1,"a":2} does not.
    // {"2":0,"1":0} matches {"1":0,"2":0} because integer keys are stored in sorted order.
    DocumentStore s = read("a.json", R"([{"a":1,"b":2}, {"a":{"a":1,"b":2},"b":[]}, {"b":1,"a":2}, {"a":1},
        {"a":1,"b":2,"a":3}, {"2":0,"1":0}, {"1":0,"2":0}, {}, {}, {"a":1,"b":2,"c":3}])");
    std::vector<NodeId> objects;
    for (std::size_t i = 0; i < s.size(s.root()); ++i) objects.push_back(s.child(s.root(), i));
    // The nested object at [1].a joins the comparison, so shapes are shared across depths too.
    objects.push_back(*s.valueAt(P({I(1), K("a")})));
    for (NodeId x : objects) {
        ASSERT_NE(s.shape(x), kNoShape);
        ASSERT_LT(s.shape(x), s.shapeCount());
        for (NodeId y : objects)
            EXPECT_EQ(s.shape(x) == s.shape(y), keysOf(s, x) == keysOf(s, y)) << x << " " << y;
    }
    EXPECT_EQ(s.shape(s.root()), kNoShape); // arrays have none
    std::string wide = "{";
    // One member over kMaxShapedMembers makes the object keyless for shaping.
    for (std::size_t i = 0; i <= kMaxShapedMembers; ++i)
        wide += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
    DocumentStore w = read("w.json", wide + "}");
    EXPECT_EQ(w.shape(w.root()), kNoShape); // a map, not a record

    // Past its cap the table hands out no new shapes, and keeps the ones it has.
    ObjectShapes shapes(3);
    ShapeId a = shapes.extend(kEmptyShape, 7);
    ShapeId ab = shapes.extend(a, 8);
    EXPECT_EQ(shapes.extend(ab, 9), kNoShape);
    EXPECT_EQ(shapes.extend(kNoShape, 7), kNoShape);
    EXPECT_EQ(shapes.extend(kEmptyShape, 7), a);
    EXPECT_EQ(shapes.extend(a, 8), ab);
    EXPECT_EQ(shapes.size(), 3u);
}

TEST(ReadDocument, RepeatedKeyCanSwapAContainerForAScalar)
{
    // The later "x" swaps the object for a string, and x still comes before z.
    DocumentStore s = read("a.json", R"({"x":{"y":[1,2]},"z":0,"x":"last"})");
    EXPECT_EQ(keysOf(s, s.root()), (std::vector<std::string>{"x", "z"}));
    EXPECT_EQ(s.string(*s.valueAt(P({K("x")}))), "last");
}

TEST(ReadDocument, NumbersAreNearestDoublesWithInfinitiesAndNegativeZero)
{
    // Overflow gives plus or minus infinity and underflow gives zero with the input's sign. -0
    // keeps its sign, and 0.000e999999 is zero despite its exponent.
    DocumentStore s = read("n.json", "[1e400,-1e400,-0,12345678901234567890,0.1,1E3,2.5e-3,1e-400,-1e-400,0.000e999999]");
    EXPECT_EQ(s.number(s.child(s.root(), 0)), INFINITY);
    EXPECT_EQ(s.number(s.child(s.root(), 1)), -INFINITY);
    EXPECT_TRUE(std::signbit(s.number(s.child(s.root(), 2))));
    EXPECT_EQ(s.number(s.child(s.root(), 3)), 12345678901234567890.0);
    EXPECT_EQ(s.number(s.child(s.root(), 4)), 0.1);
    EXPECT_EQ(s.number(s.child(s.root(), 5)), 1000);
    EXPECT_EQ(s.number(s.child(s.root(), 6)), 0.0025);
    EXPECT_EQ(s.number(s.child(s.root(), 7)), 0);
    EXPECT_TRUE(std::signbit(s.number(s.child(s.root(), 8))));
    EXPECT_EQ(s.number(s.child(s.root(), 9)), 0);
}

TEST(ReadDocument, StringsDecodeEscapesAndKeepLoneSurrogates)
{
    // Lone surrogates decode to their three-byte WTF-8 form instead of failing, and escapes in
    // keys decode like escapes in values.
    DocumentStore s = read("s.json",
                           R"(["plain","a\"b\\c\/\b\f\n\r\t","\u00e9\ud83d\ude00","\ud800","x\udc00y","caf\u00E9",{"k\u0041":1}])");
    NodeId r = s.root();
    EXPECT_EQ(s.string(s.child(r, 0)), "plain");
    EXPECT_EQ(s.string(s.child(r, 1)), "a\"b\\c/\b\f\n\r\t");
    EXPECT_EQ(s.string(s.child(r, 2)), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(s.string(s.child(r, 3)), "\xED\xA0\x80");
    EXPECT_EQ(s.string(s.child(r, 4)), "x\xED\xB0\x80y");
    EXPECT_EQ(s.string(s.child(r, 5)), "caf\xC3\xA9");
    EXPECT_EQ(s.key(s.child(s.child(r, 6), 0)), "kA");
}

TEST(ReadDocument, ScalarRootsAndWhitespace)
{
    // A scalar root is node 0 here, and whitespace of all four JSON kinds around it is skipped.
    EXPECT_EQ(read("a.json", " \r\n\t42 \n").number(0), 42);
    DocumentStore s = read("a.json", "\"only\"");
    EXPECT_EQ(s.kind(s.root()), ValueKind::String);
    EXPECT_EQ(s.string(s.root()), "only");
    // A plain JSON document is editable.
    EXPECT_FALSE(s.readOnly());
}

TEST(ReadDocument, DeepNestingReadsWithoutRecursion)
{
    // 100000 levels would exhaust a per-level recursion, so the walk down child 0 to the innermost
    // empty array checks the read went through.
    const int depth = 100000;
    std::string text(depth, '[');
    text.append(depth, ']');
    DocumentStore s = read("deep.json", text);
    NodeId n = s.root();
    for (int i = 1; i < depth; ++i) n = s.child(n, 0);
    EXPECT_EQ(s.size(n), 0u);

    std::string unclosed(depth, '[');
    ParseError e = readError("deep.json", unclosed);
    EXPECT_EQ(e.message, "CloseBracketExpected");
}

TEST(ReadDocument, ValueAtAndSetValueAt)
{
    DocumentStore s = read("v.json", R"({"rows":[{"id":1,"name":"a"}],"s":"text"})");
    // valueAt yields nothing for an index past the end, a key on an array, an index on a string, a
    // missing key, or an index on an object.
    EXPECT_EQ(s.number(*s.valueAt(P({K("rows"), I(0), K("id")}))), 1);
    EXPECT_FALSE(s.valueAt(P({K("rows"), I(1)})));
    EXPECT_FALSE(s.valueAt(P({K("rows"), K("0")})));
    EXPECT_FALSE(s.valueAt(P({K("s"), I(0)})));
    EXPECT_FALSE(s.valueAt(P({K("missing")})));
    EXPECT_FALSE(s.valueAt(P({I(0)})));

    // setValueAt returns an error message, or nullopt on success.
    EXPECT_EQ(s.setValueAt({}, Scalar::null()), "Cannot replace the root value");
    EXPECT_EQ(s.setValueAt(P({K("s"), K("x")}), Scalar::null()), "Path does not resolve to a container");
    EXPECT_EQ(s.setValueAt(P({K("rows"), I(0), K("name")}), Scalar::fromString("b\"c")), std::nullopt);
    EXPECT_EQ(s.string(*s.valueAt(P({K("rows"), I(0), K("name")}))), "b\"c");
    EXPECT_EQ(s.setValueAt(P({K("rows"), I(0), K("id")}), Scalar::fromBool(true)), std::nullopt);
    EXPECT_EQ(s.kind(*s.valueAt(P({K("rows"), I(0), K("id")}))), ValueKind::Boolean);
    // Key order and neighbours are untouched.
    EXPECT_EQ(keysOf(s, *s.valueAt(P({K("rows"), I(0)}))), (std::vector<std::string>{"id", "name"}));
    EXPECT_EQ(s.string(*s.valueAt(P({K("s")}))), "text");
}

TEST(ReadDocument, SetValueAtRefusesToReplaceAContainer)
{
    DocumentStore s = read("v.json", R"({"rows":[{"id":1},{"id":2}],"o":{"a":[1]}})");
    // A refused edit must not bump the revision.
    const std::uint64_t revision = s.revision();
    for (const Path& path : {P({K("rows")}), P({K("rows"), I(1)}), P({K("o"), K("a")})}) {
        EXPECT_EQ(s.setValueAt(path, Scalar::fromNumber(5)), "Path does not lead to a scalar value") << pathKey(path);
        EXPECT_TRUE(s.isContainer(*s.valueAt(path))) << pathKey(path);
    }
    // Nothing below was orphaned and nothing counted as an edit.
    EXPECT_EQ(s.number(*s.valueAt(P({K("rows"), I(1), K("id")}))), 2);
    EXPECT_EQ(s.number(*s.valueAt(P({K("o"), K("a"), I(0)}))), 1);
    EXPECT_EQ(s.revision(), revision);
}

TEST(ReadDocument, NumbersKeepTheirTextWhereTheNumberTextWouldMisstateThem)
{
    // The cases show the rule: the literal is kept when the double's shortest text would stand for
    // another decimal value. 9007199254740993 reads as 9007199254740992, so it is kept.
    // 100000000000000000000000 prints as 1e+23, the same value, so it is not.
    struct Case { const char* literal; bool kept; };
    const Case cases[] = {
        {"12345678901234567890", true},   // a 64-bit id beyond 2^53
        {"9007199254740993", true},       // 2^53 + 1
        {"9007199254740992", false},      // 2^53 itself
        {"1e400", true},                  // an overflow to Infinity
        {"-1E+400", true},
        {"1e-400", true},                 // an underflow to zero
        {"0.1234567890123456789", true},  // more digits than a double holds
        {"0.30000000000000004", false},   // seventeen digits that read back
        {"1.0000000000000000001", true},
        {"1.50", false},                  // another spelling of the same number
        {"1E3", false},
        {"-0.0", false},
        {"123456789012345", false},
        {"5e-324", false},                // the smallest subnormal, exactly
        {"100000000000000000000000", false}, // 1e+23: the same number
        {"1234567890123456789012", true},
        {"1e23", false},
    };
    std::string json = "[";
    for (const Case& c : cases)
        json += std::string(json.size() > 1 ? "," : "") + c.literal;
    json += "]";
    // The .jsonl run puts the array on two lines and checks the second one, so literals are kept
    // on the JSON Lines path as well.
    for (const char* name : {"n.json", "n.jsonl"}) {
        SCOPED_TRACE(name);
        DocumentStore s = read(name, std::string(name) == "n.json" ? json : json + "\n" + json);
        NodeId numbers = std::string(name) == "n.json" ? s.root() : s.child(s.root(), 1);
        ASSERT_EQ(s.size(numbers), std::size(cases));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const NodeId n = s.child(numbers, i);
            EXPECT_EQ(s.numberLiteral(n), cases[i].kept ? cases[i].literal : "") << cases[i].literal;
            EXPECT_EQ(s.scalar(n).literal, cases[i].kept ? cases[i].literal : "") << cases[i].literal;
        }
    }
    // A replaced number keeps the text of the value it was given, and loses the old one.
    DocumentStore s = read("n.json", R"({"a":1e400,"b":2})");
    const Scalar replaced = s.scalar(*s.member(s.root(), "a"));
    EXPECT_EQ(s.setValueAt(P({K("a")}), Scalar::fromNumber(3)), std::nullopt);
    EXPECT_EQ(s.numberLiteral(*s.member(s.root(), "a")), "");
    EXPECT_EQ(s.setValueAt(P({K("b")}), replaced), std::nullopt);
    EXPECT_EQ(s.numberLiteral(*s.member(s.root(), "b")), "1e400");
    EXPECT_TRUE(std::isinf(s.number(*s.member(s.root(), "b"))));
}

TEST(ReadDocument, ACancelledReadStopsWithNeitherStoreNorError)
{
    std::string big = "[";
    for (int i = 0; i < 100000; ++i)
        big += "{\"id\":" + std::to_string(i) + "},";
    big += "{}]";
    // The flag is set before reading starts, so each of the three ways of reading must notice it
    // and return neither a store nor an error.
    const std::atomic<bool> cancel{true};
    for (const char* name : {"c.json", "c.jsonl", "c.log"}) {
        SCOPED_TRACE(name);
        ReadResult r = readDocument(name, TextBuffer::fromString(std::string(name) == "c.jsonl" ? "{}\n" + big : big), &cancel);
        EXPECT_TRUE(r.cancelled);
        EXPECT_FALSE(r.store.has_value());
        EXPECT_FALSE(r.error.has_value());
    }
    // Without the flag set the same text reads.
    const std::atomic<bool> keepGoing{false};
    ReadResult r = readDocument("c.json", TextBuffer::fromString(big), &keepGoing);
    EXPECT_FALSE(r.cancelled);
    ASSERT_TRUE(r.store.has_value());
    EXPECT_EQ(r.store->size(r.store->root()), 100001u);
}

TEST(ReadDocument, ReplaceTextKeepsTheValues)
{
    DocumentStore s = read("v.json", R"({"a":"text"})");
    // replaceText swaps only the text. Values already decoded stay as read.
    s.replaceText(TextBuffer::fromString(R"({"a":"other"})"));
    EXPECT_EQ(s.text(), R"({"a":"other"})");
    EXPECT_EQ(s.string(*s.member(s.root(), "a")), "text");
}

TEST(ReadDocument, JsonLinesAndTheFallbackByName)
{
    // CRLF endings and blank or whitespace-only lines are skipped. Each remaining line becomes one
    // element of a root array, and the document is read-only.
    DocumentStore lines = read("x.ndjson", "{\"a\":1}\r\n\r\n  \n[2]\r\n");
    EXPECT_TRUE(lines.readOnly());
    ASSERT_EQ(lines.size(lines.root()), 2u);
    EXPECT_EQ(lines.kind(lines.child(lines.root(), 1)), ValueKind::Array);

    // Lines are elements of the root array: none carries the last key of the line before it.
    DocumentStore mixed = read("m.jsonl", "{\"a\":1,\"z\":{\"y\":2}}\n5\n{\"b\":2}\n\"s\"\n[1]\n");
    ASSERT_EQ(mixed.size(mixed.root()), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(mixed.keyId(mixed.child(mixed.root(), i)), kNoKey) << "line " << i + 1;
    EXPECT_EQ(keysOf(mixed, mixed.child(mixed.root(), 2)), std::vector<std::string>{"b"});

    // The same two lines in a .json file are an error on line 2.
    ParseError e = readError("x.json", "{\"a\":1}\n{\"b\":2}\n");
    EXPECT_EQ(e, (ParseError{2, 1, "EndOfFileExpected"}));

    // U+FEFF: an error for .json, dropped by the JSON Lines fallback of other names.
    std::string bom = "\xEF\xBB\xBF{\"a\":1}";
    EXPECT_EQ(readError("x.json", bom), (ParseError{1, 1, "InvalidSymbol"}));
    DocumentStore log = read("x.log", bom);
    EXPECT_TRUE(log.readOnly());
    EXPECT_EQ(log.size(log.root()), 1u);

    // A valid document in a .log file is plain JSON and editable.
    EXPECT_FALSE(read("x.LOG", "{\"a\":1}").readOnly());
    EXPECT_TRUE(read("x.JSONL", "{\"a\":1}").readOnly());

    // Whitespace alone gives an empty, read-only root array.
    for (const char* name : {"e.log", "e.jsonl", "e.ndjson"}) {
        DocumentStore empty = read(name, " \n\t\r\n");
        EXPECT_TRUE(empty.readOnly());
        EXPECT_EQ(empty.kind(empty.root()), ValueKind::Array);
        EXPECT_EQ(empty.size(empty.root()), 0u);
    }
}

TEST(ReadDocument, ErrorsNameTheFirstFailingLine)
{
    struct Case { const char* name; const char* text; ParseError expected; };
    const Case cases[] = {
        {"e.json", "", {1, 1, "ValueExpected"}},
        {"e.json", "   ", {1, 4, "ValueExpected"}},
        {"e.jsonl", "{\"a\":1}\n\n{\"a\":", {3, 6, "ValueExpected"}},
        {"e.txt", "{\n  \"a\": [1,,2]\n}", {1, 2, "CloseBraceExpected"}},
        {"e.ndjson", "{\"a\":1}\r\n{\"a\":é}\r\n", {2, 6, "InvalidSymbol"}},
        {"e.jsonl", "\"😀\" x", {1, 6, "InvalidSymbol"}},
        {"e.jsonl", "\"😀\" 1", {1, 6, "EndOfFileExpected"}},
        {"e.json", "{\"a\":1}\r\n  []", {2, 3, "EndOfFileExpected"}},
    };
    for (const Case& c : cases) EXPECT_EQ(readError(c.name, c.text), c.expected) << c.name << " " << c.text;
}

TEST(ReadDocument, RejectsWhatStrictJsonRejects)
{
    // Trailing commas, leading zeros, bare fractions, plus signs, NaN, Infinity, single quotes,
    // raw tabs, bad escapes, comments, truncated literals and extra closers must all fail.
    const char* bad[] = {"[1,]", "{\"a\":1,}", "[01]", "[1.]", "[.5]", "[+1]", "[NaN]", "[Infinity]",
                         "['a']", "[\"a\tb\"]", "[\"\\x\"]", "[\"\\u12\"]", "{\"a\" 1}", "[1 2]",
                         "// c\n1", "[tru]", "nul", "[-]", "{\"a\":1}}", "\"abc", "[\"\\ud800\\u\"]"};
    for (const char* text : bad) EXPECT_FALSE(readDocument("b.json", std::string_view(text)).store) << text;
}
