/*
 * Checks the query parser against fixed tables. Each malformed text must fail with one exact
 * message and a 1-based column, and parseQuery and checkQuery must agree on both. Valid texts must
 * yield the expected segments and filter predicates. Very long or deeply repeated texts must still
 * parse, or fail with the exact error. Columns count UTF-16 code units, so both UTF-8 and UTF-16
 * inputs are exercised. The rows act as the specification: a change to a parser message or column
 * needs the matching row changed here.
 */
#include "find/query_language.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zendrel {
namespace {

// One rejected query, with the exact message and the 1-based column it must report.
struct ErrorCase {
    std::string query;
    std::string message;
    std::size_t column;
};

TEST(QueryLanguage, ErrorsWithTheirColumns)
{
    // An error at the end points one past the text, so three blanks report column 4. In
    // "$[?(@.a==nullx)]" null is taken as a literal at columns 10–13, so the stray x is reported
    // at 14. "$.a[1.]" reads 1 and stops before the dot, so the unclosed selector is reported at
    // its [ in column 4. 1e400 overflows, so it is not an integer. Multi-byte characters are
    // quoted whole. The last row holds an embedded NUL and is built with explicit lengths so it is
    // not cut short.
    const std::vector<ErrorCase> cases = {
        {"", "Empty query — start with $", 1},
        {"   ", "Empty query — start with $", 4},
        {" \t", "Empty query — start with $", 3},
        {"a", "Query must start with $", 1},
        {"  x$", "Query must start with $", 3},
        {"\n$", "Query must start with $", 1}, // only space and tab are blanks
        {"$.my-key", "Unexpected character '-'", 5},
        {"$ x", "Unexpected character 'x'", 3},
        {"$.a\t(", "Unexpected character '('", 5},
        {"$..-", "recursive descent needs a name, *, or [selector]", 4},
        {"$..", "recursive descent needs a name, *, or [selector]", 4},
        {"$.. a", "recursive descent needs a name, *, or [selector]", 4},
        {"$...a", "recursive descent needs a name, *, or [selector]", 4},
        {"$.", "expected a member name or * after .", 3},
        {"$.1a", "expected a member name or * after .", 3},
        {"$. a", "expected a member name or * after .", 3},
        {"$.length()", "Not supported in this version: function calls", 9},
        {"$..f(x)", "Not supported in this version: function calls", 5},
        {"$[?@.a]", "expected ( after ?", 4},
        {"$[? (@.a)]", "expected ( after ?", 4},
        {"$[?", "expected ( after ?", 4},
        {"$[?(@.a==1 x)]", "expected ) to close the filter", 12},
        {"$[?(@.a==nullx)]", "expected ) to close the filter", 14},
        {"$[?(@.a==1", "expected ) to close the filter", 11},
        {"$[1:2]", "Not supported in this version: array slices", 4},
        {"$[:2]", "Not supported in this version: array slices", 3},
        {"$[ :2]", "Not supported in this version: array slices", 4},
        {"$['a' :]", "Not supported in this version: array slices", 7},
        {"$[1,2]", "Not supported in this version: union selectors", 4},
        {"$['a','b']", "Not supported in this version: union selectors", 6},
        {"$[1.5]", "array index must be an integer", 3},
        {"$[ 1.5]", "array index must be an integer", 3},
        {"$[1e400]", "array index must be an integer", 3},
        {"$..[0.5]", "array index must be an integer", 5},
        {"$[?(@[1.5])]", "array index must be an integer", 10},
        {"$[?(@[-2.5 ])]", "array index must be an integer", 11},
        {"$[", "unterminated [ selector", 3},
        {"$[  ", "unterminated [ selector", 5},
        {"$[1", "unterminated [ selector", 2},
        {"$.a[1.]", "unterminated [ selector", 4},
        {"$[1e]", "unterminated [ selector", 2},
        {"$[?(@.a==1)", "unterminated [ selector", 2},
        {"$['a' x]", "unterminated [ selector", 2},
        {"$[*", "unterminated [ selector", 2},
        {"$[x]", "unexpected 'x' in [ selector", 3},
        {"$[-x]", "unexpected '-' in [ selector", 3},
        {"$[+1]", "unexpected '+' in [ selector", 3},
        {"$[.5]", "unexpected '.' in [ selector", 3},
        {"$[(@.length-1)]", "unexpected '(' in [ selector", 3},
        {"$[[0]]", "unexpected '[' in [ selector", 3},
        {"$[?(!@.a)]", "Not supported in this version: negation (!)", 5},
        {"$[?(x)]", "filter predicate must start with @", 5},
        {"$[?( $.a)]", "filter predicate must start with @", 6},
        {"$[?(", "filter predicate must start with @", 5},
        {"$[?(@..a)]", "Not supported in this version: recursive descent inside filters", 6},
        {"$[?(@.)]", "expected a member name after @.", 7},
        {"$[?(@.1)]", "expected a member name after @.", 7},
        {"$[?(@.*)]", "expected a member name after @.", 7},
        {"$[?(@. a)]", "expected a member name after @.", 7},
        {"$[?(@[?(@.a)])]", "Not supported in this version: nested filters", 7},
        {"$[?(@[ ?(@.a)])]", "Not supported in this version: nested filters", 8},
        {"$[?(@[x])]", "unexpected 'x' in @[ selector", 7},
        {"$[?(@[:1])]", "unexpected ':' in @[ selector", 7},
        {"$[?(@[", "unexpected '' in @[ selector", 7},
        {"$[?(@[1 x])]", "unterminated [ selector in predicate", 9},
        {"$[?(@[1", "unterminated [ selector in predicate", 8},
        {"$[?(@['a',1])]", "unterminated [ selector in predicate", 10},
        {"$[?(@.a && @.b)]", "Not supported in this version: && combinators", 9},
        {"$[?(@.a || @.b)]", "Not supported in this version: || combinators", 9},
        {"$[?(@.a==1 && @.b)]", "Not supported in this version: && combinators", 12},
        {"$[?(@.a==1||@.b)]", "Not supported in this version: || combinators", 11},
        {"$[?(@.a =~ /x/)]", "Not supported in this version: regex match (=~)", 9},
        {"$[?(@.a = 1)]", "use == for equality, not =", 9},
        {"$[?(@.a ~ 1)]", "expected a comparison operator, got '~'", 9},
        {"$[?(@.a ! = 1)]", "expected a comparison operator, got '!'", 9},
        {"$[?(@.a", "expected a comparison operator, got 'end of query'", 8},
        {"$[?(@.length() > 1)]", "expected a comparison operator, got '('", 13},
        {"$[?(@.a ==)]", "expected a string, number, true, false, or null, got ')'", 11},
        {"$[?(@.a ==", "expected a string, number, true, false, or null, got 'end of query'", 11},
        {"$[?(@.a == +1)]", "expected a string, number, true, false, or null, got '+'", 12},
        {"$[?(@.a == .5)]", "expected a string, number, true, false, or null, got '.'", 12},
        {"$[?(@.a == True)]", "expected a string, number, true, false, or null, got 'T'", 12},
        {"$[?(@.a == 'x)]", "unterminated string", 12},
        {"$['ab\\", "unterminated string", 3},
        {"$[\"a']", "unterminated string", 3},
        {"$['\\u12']", "invalid \\u escape", 4},
        {"$['\\u12", "invalid \\u escape", 4},
        {"$['\\u", "invalid \\u escape", 4},
        {"$['\\uZZZZ']", "invalid \\u escape", 4},
        {"$ \xE2\x82\xAC", "Unexpected character '\xE2\x82\xAC'", 3},
        {"$.a\xF0\x9F\x98\x80", "Unexpected character '\xF0\x9F\x98\x80'", 4},
        {"$\xF0\x9F\x98\x80.a", "Unexpected character '\xF0\x9F\x98\x80'", 2},
        {"$[?(@.a \xF0\x9F\x98\x80)]", "expected a comparison operator, got '\xF0\x9F\x98\x80'", 9},
        {"$.a\xFF", "Unexpected character '\xEF\xBF\xBD'", 4}, // not UTF-8: U+FFFD
        {std::string("$\0", 2), std::string("Unexpected character '\0'", 24), 2},
    };
    // Each row goes through both entry points: parseQuery must fail, and checkQuery must return an
    // error with the same message and column.
    for (const ErrorCase& c : cases) {
        QueryParse parsed = parseQuery(std::string_view(c.query));
        // ASSERT rather than EXPECT, so error() is never read from a successful parse.
        ASSERT_FALSE(parsed) << c.query;
        EXPECT_EQ(parsed.error().message, c.message) << c.query;
        EXPECT_EQ(parsed.error().column, c.column) << c.query;
        std::optional<QueryError> checked = checkQuery(std::string_view(c.query));
        ASSERT_TRUE(checked) << c.query;
        EXPECT_EQ(checked->message, c.message);
        EXPECT_EQ(checked->column, c.column);
    }
}

// Feeds UTF-16 text directly. A surrogate pair takes two columns, and an unpaired high or low
// surrogate is reported as the replacement character at its own column.
TEST(QueryLanguage, ColumnsCountUtf16UnitsAndLoneSurrogatesShowAsReplacement)
{
    // The astral character takes two columns; the error points past it.
    QueryParse astral = parseQuery(std::u16string_view(u"$['\U0001F600'] x"));
    ASSERT_FALSE(astral);
    EXPECT_EQ(astral.error().message, "Unexpected character 'x'");
    // $ [ ' take columns 1–3 and the pair takes 4–5. Then ' ] and the blank take 6–8, so x sits at
    // 9.
    EXPECT_EQ(astral.error().column, 9u);

    // An unpaired high surrogate followed by a letter; column 3 is the surrogate itself, after $
    // and the blank.
    const char16_t lone[] = {u'$', u' ', 0xD800, u'a'};
    QueryParse parsed = parseQuery(std::u16string_view(lone, 4));
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().message, "Unexpected character '\xEF\xBF\xBD'");
    EXPECT_EQ(parsed.error().column, 3u);

    const char16_t loneLow[] = {u'$', 0xDE00};
    EXPECT_EQ(parseQuery(std::u16string_view(loneLow, 2)).error().message, "Unexpected character '\xEF\xBF\xBD'");
    // A valid query has no error, so checkQuery returns an empty optional.
    EXPECT_FALSE(checkQuery(std::u16string_view(u"$.a")));
}

// Valid queries decoded into segments. Blanks around selectors are skipped, and bracketed names
// may hold any characters. Integral numbers in any notation become indices, and .. sets descend on
// the segment it prefixes.
TEST(QueryLanguage, SegmentsAndBlanks)
{
    using K = QuerySegment::Kind;
    struct Case {
        std::string query;
        std::vector<std::tuple<K, bool, std::string, double>> segments; // kind, descend, name, index
    };
    const std::vector<Case> cases = {
        {"$", {}},
        {" \t$ \t", {}},
        {"$ .a [0] ", {{K::Member, false, "a", 0}, {K::Index, false, "", 0}}},
        {"$['my-key']", {{K::Member, false, "my-key", 0}}},
        {"$[ \"x y\" ]", {{K::Member, false, "x y", 0}}},
        {"$['']", {{K::Member, false, "", 0}}},
        {"$.$ref._id9", {{K::Member, false, "$ref", 0}, {K::Member, false, "_id9", 0}}},
        {"$[2.0][1e2][-0][-3][1E+1][007]",
         {{K::Index, false, "", 2}, {K::Index, false, "", 100}, {K::Index, false, "", 0}, {K::Index, false, "", -3},
          {K::Index, false, "", 10}, {K::Index, false, "", 7}}},
        {"$[1e300]", {{K::Index, false, "", 1e300}}},
        {"$.*[*]", {{K::Wildcard, false, "", 0}, {K::Wildcard, false, "", 0}}},
        {"$..a..*..[0]..['b']..[*]",
         {{K::Member, true, "a", 0}, {K::Wildcard, true, "", 0}, {K::Index, true, "", 0}, {K::Member, true, "b", 0},
          {K::Wildcard, true, "", 0}}},
        {"$..[?(@)]", {{K::Filter, true, "", 0}}},
        {"$['a\\'b\\n\\t\\r\\u00E9\\x\\/\\\\\\b']", {{K::Member, false, "a'b\n\t\r\xC3\xA9x/\\b", 0}}},
        {"$[\"\\ud83d\\ude00\"]", {{K::Member, false, "\xF0\x9F\x98\x80", 0}}},
        {"$['\\ud800x']", {{K::Member, false, "\xED\xA0\x80x", 0}}},
        {"$[\"it's\"]['say \"hi\"']", {{K::Member, false, "it's", 0}, {K::Member, false, "say \"hi\"", 0}}},
    };
    for (const Case& c : cases) {
        QueryParse parsed = parseQuery(std::string_view(c.query));
        ASSERT_TRUE(parsed) << c.query << ": " << parsed.error().message;
        // Compared field by field; the rows give an empty name and a zero index where the kind
        // does not use them.
        const auto& segments = parsed.value().segments;
        ASSERT_EQ(segments.size(), c.segments.size()) << c.query;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            auto [kind, descend, name, index] = c.segments[i];
            EXPECT_EQ(segments[i].kind, kind) << c.query << " #" << i;
            EXPECT_EQ(segments[i].descend, descend) << c.query << " #" << i;
            EXPECT_EQ(segments[i].name, name) << c.query << " #" << i;
            EXPECT_EQ(segments[i].index, index) << c.query << " #" << i;
        }
    }
}

// Filter predicates: the path after @, the optional comparison operator and its literal.
TEST(QueryLanguage, Predicates)
{
    using S = PredicateStep::Kind;
    struct Case {
        std::string query;
        std::vector<std::tuple<S, std::string, double>> path;
        std::optional<CompareOp> op;
        Scalar literal;
    };
    // 1e400 overflows to infinity, 1e-400 underflows to zero and -1.5e3 gives -1500. A bare @ has
    // an empty path and no operator, so that filter only tests existence. The last row must fail,
    // and the loop handles it separately.
    const std::vector<Case> cases = {
        {"$[?(@)]", {}, std::nullopt, {}},
        {"$[?( @ )]", {}, std::nullopt, {}},
        {"$[?(@.a['b c'][0][-1][*] )]",
         {{S::Member, "a", 0}, {S::Member, "b c", 0}, {S::Index, "", 0}, {S::Index, "", -1}, {S::Wildcard, "", 0}},
         std::nullopt, {}},
        {"$[?(@[ 2.0 ][1e1])]", {{S::Index, "", 2}, {S::Index, "", 10}}, std::nullopt, {}},
        {"$[?(@.status==\"ERROR\")]", {{S::Member, "status", 0}}, CompareOp::Equal, Scalar::fromString("ERROR")},
        {"$[?(@.s != 'x' )]", {{S::Member, "s", 0}}, CompareOp::NotEqual, Scalar::fromString("x")},
        {"$[?(@ < -1.5e3)]", {}, CompareOp::Less, Scalar::fromNumber(-1500)},
        {"$[?(@<=0)]", {}, CompareOp::LessEqual, Scalar::fromNumber(0)},
        {"$[?(@ > 1e400)]", {}, CompareOp::Greater, Scalar::fromNumber(HUGE_VAL)},
        {"$[?(@>=1e-400)]", {}, CompareOp::GreaterEqual, Scalar::fromNumber(0)},
        {"$[?(@.f == true)]", {{S::Member, "f", 0}}, CompareOp::Equal, Scalar::fromBool(true)},
        {"$[?(@.f == false)]", {{S::Member, "f", 0}}, CompareOp::Equal, Scalar::fromBool(false)},
        {"$[?(@.f != null)]", {{S::Member, "f", 0}}, CompareOp::NotEqual, Scalar::null()},
        {"$[?(@.f==1.)]", {{S::Member, "f", 0}}, std::nullopt, {}}, // fails below: `.` is not taken
    };
    for (const Case& c : cases) {
        QueryParse parsed = parseQuery(std::string_view(c.query));
        // 1. is read as the number 1 with the dot left over, so the filter is reported unclosed at
        // column 11, where the dot sits.
        if (c.query == "$[?(@.f==1.)]") {
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error().message, "expected ) to close the filter");
            EXPECT_EQ(parsed.error().column, 11u);
            continue;
        }
        ASSERT_TRUE(parsed) << c.query << ": " << parsed.error().message;
        // Every case is a single filter segment, so its predicate is in segments[0].
        ASSERT_EQ(parsed.value().segments.size(), 1u);
        const Predicate& p = parsed.value().segments[0].predicate;
        ASSERT_EQ(p.path.size(), c.path.size()) << c.query;
        for (std::size_t i = 0; i < p.path.size(); ++i) {
            EXPECT_EQ(p.path[i].kind, std::get<0>(c.path[i])) << c.query;
            EXPECT_EQ(p.path[i].name, std::get<1>(c.path[i])) << c.query;
            EXPECT_EQ(p.path[i].index, std::get<2>(c.path[i])) << c.query;
        }
        EXPECT_EQ(p.op, c.op) << c.query;
        // The literal only means something when an operator was parsed, so it is skipped
        // otherwise.
        if (c.op) {
            EXPECT_EQ(p.literal.kind, c.literal.kind) << c.query;
            EXPECT_TRUE(p.literal.sameValue(c.literal)) << c.query;
        }
    }
}

// Long, deep or huge inputs must still parse, or fail with the exact message and column.
TEST(QueryLanguage, HugeAndHostileTextsFailOrParseQuickly)
{
    std::string longPath = "$";
    // 200000 .a pairs make a 400001-character query with that many member segments.
    for (int i = 0; i < 200000; ++i) longPath += ".a";
    QueryParse parsed = parseQuery(std::string_view(longPath)); // 400 KB
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed.value().segments.size(), 200000u);

    // Ten thousand [ after $: the second [, at column 3, is rejected, so nesting never builds up.
    EXPECT_EQ(parseQuery(std::string_view("$" + std::string(10000, '['))).error().column, 3u);
    std::string nestedFilters = "$";
    // Each repetition adds [?(@. The first nested [? is refused at column 7, because $ [ ? ( @ [
    // fill columns 1–6.
    for (int i = 0; i < 10000; ++i) nestedFilters += "[?(@";
    QueryParse nested = parseQuery(std::string_view(nestedFilters));
    EXPECT_EQ(nested.error().message, "Not supported in this version: nested filters");
    EXPECT_EQ(nested.error().column, 7u);

    std::string manyFilters = "$";
    // Ten thousand filters in sequence parse; only nesting is refused.
    for (int i = 0; i < 10000; ++i) manyFilters += "[?(@.a)]";
    EXPECT_TRUE(parseQuery(std::string_view(manyFilters)));

    // A string opened and never closed is reported at its opening quote, column 3, however long it
    // runs.
    std::string megabyteString = "$['" + std::string(1 << 20, 'x');
    QueryParse unterminated = parseQuery(std::string_view(megabyteString));
    EXPECT_EQ(unterminated.error().message, "unterminated string");
    EXPECT_EQ(unterminated.error().column, 3u);
    // A million nines overflow to infinity, which is not an integer index.
    std::string hugeNumber = "$[" + std::string(1 << 20, '9') + "]";
    EXPECT_EQ(parseQuery(std::string_view(hugeNumber)).error().message, "array index must be an integer");
}

} // namespace
} // namespace zendrel
