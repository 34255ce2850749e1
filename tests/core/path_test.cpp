/*
 * Tests the two text forms of a Path. The display form joins identifier-like keys with dots and
 * writes other keys as bracketed quoted strings. The key form is a JSON array of strings and
 * unsigned integers that pathFromKey reads back into an equal path. Round trips are checked on
 * fixed cases and on 2000 random paths built from awkward UTF-16 units passed through
 * wtf8::fromUtf16. Ancestor keys are checked against pathKey of each prefix and as textual
 * prefixes of the full key.
 */
#include "core/path.h"

#include "core/wtf8.h"

#include <gtest/gtest.h>

#include <random>

namespace zendrel {
namespace {

PathSegment k(std::string key) { return PathSegment::ofKey(std::move(key)); }
PathSegment i(std::uint64_t index) { return PathSegment::ofIndex(index); }

TEST(PathText, DisplayPaths)
{
    struct Case { Path path; std::string display; };
    // Keys such as _id, $ref and c9 join with dots. Keys that are empty, start with a digit, or
    // hold spaces, quotes, hyphens, controls or non-ASCII bytes are bracketed and quoted. The key
    // "0" is quoted, so it never reads as index 0.
    const std::vector<Case> cases = {
        {{}, "$"},
        {{i(3)}, "[3]"},
        {{k("_id")}, "_id"},
        {{k("$ref")}, "$ref"},
        {{k("2x")}, "[\"2x\"]"},
        {{k("a\"b")}, "[\"a\\\"b\"]"},
        {{k("")}, "[\"\"]"},
        {{k("first name")}, "[\"first name\"]"},
        {{k("rows"), i(0), k("id")}, "rows[0].id"},
        {{i(0), k("x")}, "[0].x"},
        {{k("a"), k("b-c")}, "a[\"b-c\"]"},
        {{k("a\n")}, "[\"a\\n\"]"},
        {{k("caf\xC3\xA9")}, "[\"caf\xC3\xA9\"]"},
        {{k("a"), k("$b"), k("c9")}, "a.$b.c9"},
        {{k("0")}, "[\"0\"]"},
    };
    for (const Case& c : cases) EXPECT_EQ(displayPath(c.path), c.display) << c.display;
}

TEST(PathText, PathKeysAndTheirReadingBack)
{
    struct Case { Path path; std::string key; };
    const std::vector<Case> cases = {
        {{}, "[]"},
        {{k("a"), i(0)}, "[\"a\",0]"},
        {{k("rows"), i(0), k("id")}, "[\"rows\",0,\"id\"]"},
        {{k("0")}, "[\"0\"]"},
        {{i(0)}, "[0]"},
        {{k("\x01")}, "[\"\\u0001\"]"},
        {{k("\x1f\b\f\n\r\t\"\\/")}, "[\"\\u001f\\b\\f\\n\\r\\t\\\"\\\\/\"]"},
        {{k("\xED\xA0\x80")}, "[\"\\ud800\"]"},
        {{k("\xED\xB0\x80" "x")}, "[\"\\udc00x\"]"},
        {{k("\xE2\x80\xA8\xF0\x9F\x98\x80")}, "[\"\xE2\x80\xA8\xF0\x9F\x98\x80\"]"},
        {{i(18446744073709551615ull)}, "[18446744073709551615]"},
        {{k(std::string("a\0b", 3))}, "[\"a\\u0000b\"]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pathKey(c.path), c.key);
        std::optional<Path> back = pathFromKey(c.key);
        ASSERT_TRUE(back) << c.key;
        EXPECT_EQ(*back, c.path) << c.key;
    }
}

TEST(PathText, PathFromKeyReadsAnyJsonSpelling)
{
    struct Case { std::string key; Path path; };
    const std::vector<Case> cases = {
        {" [ \"a\" , 1 ]\n", {k("a"), i(1)}},
        {"[\"\\u0041\\/\"]", {k("A/")}},
        {"[\"\\uD83D\\uDE00\"]", {k("\xF0\x9F\x98\x80")}},
        {"[\"\\ud83d\\u0041\"]", {k("\xED\xA0\xBD" "A")}},
    };
    for (const Case& c : cases) {
        std::optional<Path> path = pathFromKey(c.key);
        ASSERT_TRUE(path) << c.key;
        EXPECT_EQ(*path, c.path) << c.key;
    }
}

TEST(PathText, PathFromKeyRejectsWhatIsNoPath)
{
    // Only an array of strings and integers without a sign, leading zero, fraction or exponent is
    // a path. 18446744073709551616 is one past the largest uint64, and any text after the closing
    // bracket is refused.
    for (std::string bad : {"", "[", "]", "{}", "[-1]", "[1.5]", "[01]", "[1e2]", "[true]", "[null]", "[[0]]",
                            "[\"a\",]", "[,]", "[\"a\"", "[\"a]", "[\"\\x\"]", "[\"\\u12\"]", "[\"a\x01\"]",
                            "[18446744073709551616]", "[0] x", "\"a\""}) {
        EXPECT_FALSE(pathFromKey(bad)) << bad;
    }
}

TEST(PathText, RandomPathsRoundTripThroughTheirKeys)
{
    // Keys from random UTF-16 units: controls, quotes, lone and paired surrogates, U+2028.
    const char16_t pool[] = {0x0, 0x1, 0x1F, '"', '\\', '/', 'a', ',', ']', 0x7F, 0xE9, 0x2028, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xFFFF};
    // A fixed seed keeps each failing key reproducible.
    std::mt19937 random(7);
    for (int round = 0; round < 2000; ++round) {
        Path path;
        // Paths have 0 to 4 segments, and about a third of them are indices. A third of those take
        // a full 32-bit draw; the rest fall in 0 to 9.
        for (int n = static_cast<int>(random() % 5); n > 0; --n) {
            if (random() % 3 == 0) {
                path.push_back(i(random() % 3 == 0 ? random() : random() % 10));
                continue;
            }
            std::u16string units;
            // Up to 5 units per key. Lone surrogates from the pool reach the key as WTF-8 bytes,
            // so the round trip checks that they survive escaping.
            for (int len = static_cast<int>(random() % 6); len > 0; --len) units.push_back(pool[random() % std::size(pool)]);
            path.push_back(k(wtf8::fromUtf16(units)));
        }
        std::optional<Path> back = pathFromKey(pathKey(path));
        ASSERT_TRUE(back) << pathKey(path);
        EXPECT_EQ(*back, path) << pathKey(path);
    }
}

TEST(PathText, AncestorKeysFromRootToParent)
{
    // Lists the key of each proper prefix, from the root to the parent. A path of n segments gives
    // n keys, and the empty path gives none.
    EXPECT_EQ(ancestorKeys({k("a"), i(0), k("b")}), (std::vector<std::string>{"[]", "[\"a\"]", "[\"a\",0]"}));
    EXPECT_TRUE(ancestorKeys({}).empty());
    EXPECT_EQ(ancestorKeys({i(7)}), std::vector<std::string>{"[]"});
}

TEST(PathText, DescendantKeysExtendTheirAncestorsKey)
{
    const Path path = {k("a,b"), i(12), k("]"), k("\""), i(0)};
    const std::string own = pathKey(path);
    std::vector<std::string> ancestors = ancestorKeys(path);
    ASSERT_EQ(ancestors.size(), path.size());
    for (std::size_t n = 0; n < path.size(); ++n) {
        EXPECT_EQ(ancestors[n], pathKey(Path(path.begin(), path.begin() + n)));
        // Dropping an ancestor key's closing ] and adding a comma when it has segments gives a
        // prefix of the path's own key. For example, [] becomes [ and ["a,b"] becomes ["a,b",. The
        // commas, brackets and quotes inside keys check that this holds on escaped text.
        std::string stem = ancestors[n].substr(0, ancestors[n].size() - 1);
        if (n > 0) stem += ',';
        EXPECT_EQ(own.compare(0, stem.size(), stem), 0) << ancestors[n];
    }
}

} // namespace
} // namespace zendrel
