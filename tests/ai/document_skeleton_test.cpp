// The document skeleton and its text: the examples the AI features rely on, the limits, and
// keys that must not be able to forge lines of the prompt.
#include "ai/document_skeleton.h"

#include "support/parse_json.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

using namespace zendrel;
using namespace zendrel::ai;
using zendrel::testing::parseJson;

namespace {

// Parses the JSON and renders the skeleton of the whole document with the default limits, which is
// the form most cases compare against.
std::string skeletonTextOf(const std::string& json)
{
    DocumentStore store = parseJson(json);
    return skeletonText(skeletonOf(store, store.root()));
}

// Joins `times` copies of `item` with `separator` between them; a `times` of zero or less gives an
// empty string.
std::string repeated(const std::string& item, int times, const std::string& separator = ",")
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += (i ? separator : "") + item;
    return out;
}

// Gives `depth` arrays, each nested in the one before, with an empty one innermost; for example,
// depth 2 gives [[]].
std::string nestedArrays(int depth)
{
    return std::string(depth, '[') + std::string(depth, ']');
}

// The line the text ends with whenever the skeleton is marked truncated, as the cases below
// expect.
const std::string kTruncated = "\n\xe2\x80\xa6(shape truncated to fit size limits)";

} // namespace

TEST(DocumentSkeleton, ExamplesGiveTheirExactText)
{
    std::string hundred;
    for (int i = 1; i <= 100; ++i)
        hundred += (i > 1 ? "," : "") + std::string("{\"id\":") + std::to_string(i) + "}";
    struct Case {
        const char* name;
        std::string json;
        std::string text;
    };
    // Each case pins the exact text. Fields appear in document order. Types are joined with '|' in
    // order of first appearance. Up to three distinct examples are listed, so the second "x" and
    // the trailing true are left out. An array field's len is that of the last array seen. An
    // empty key adds nothing to the path. A dotted key merges with the nested path of the same
    // spelling. The number examples show that 1.50 reads as 1.5, -0 as 0, and 1e400 as null, and
    // that the fourth number is not listed.
    const Case cases[] = {
        {"root number", "42", "root: number"},
        {"root null", "null", "root: null"},
        {"100 objects: only 50 scanned", "[" + hundred + "]",
         "root: array\n[]: object\n[].id: number e.g. 1, 2, 3" + kTruncated},
        {"string then null", R"([{"a":"x"},{"a":null},{"a":"x"},{"a":"y"},{"a":true}])",
         "root: array\n[]: object\n[].a: string|null|boolean e.g. \"x\", null, \"y\""},
        {"last array length, not the largest", R"({"rows":[{"t":[1,2,3]},{"t":[]},{"t":[9]}]})",
         "root: object\nrows: array len=3\nrows[]: object\nrows[].t: array len=1\nrows[].t[]: number e.g. 1, 2, 3"},
        {"key order and nested paths", R"({"b":{"c":[true]},"10":"x","a":1})",
         "root: object\n10: string e.g. \"x\"\nb: object\nb.c: array len=1\nb.c[]: boolean e.g. true\na: number e.g. 1"},
        {"root array of arrays", "[[1],[2]]", "root: array\n[]: array len=1\n[][]: number e.g. 1, 2"},
        {"empty key under the root is the root's path", R"({"":{"x":1},"y":2})",
         "root: object\nx: number e.g. 1\ny: number e.g. 2"},
        {"a key with a dot is the nested path", R"({"a.b":1,"a":{"b":"t"}})",
         "root: object\na.b: number|string e.g. 1, \"t\"\na: object"},
        {"numbers as number text", "[1.50,-0,1e400,100000000000000000000]",
         "root: array\n[]: number e.g. 1.5, 0, null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skeletonTextOf(c.json), c.text) << c.name;
}

TEST(DocumentSkeleton, SamplesAreCutAtFortyUnitsWithoutSplittingAPair)
{
    struct Case {
        const char* name;
        std::string value;
        std::string sample;
    };
    // With 38 characters and its two quotes, a sample is exactly 40 units, which is the longest
    // string kept whole.
    const std::string a38(38, 'a');
    const Case cases[] = {
        {"38 characters fit with their quotes", "\"" + a38 + "\"", "\"" + a38 + "\""},
        {"39 characters are cut", "\"" + a38 + "b\"", "\"" + a38 + "b\xe2\x80\xa6"},
        {"a pair across the cut ends one unit earlier", "\"" + a38 + "\\ud83d\\ude00\"", "\"" + a38 + "\xe2\x80\xa6"},
        {"a pair just inside stays", "\"" + std::string(37, 'a') + "\\ud83d\\ude00z\"",
         "\"" + std::string(37, 'a') + "\xf0\x9f\x98\x80\xe2\x80\xa6"},
        {"escapes count as written", "\"" + std::string(36, 'a') + "\\n\\u0001\"",
         "\"" + std::string(36, 'a') + "\\n\\\xe2\x80\xa6"},
        {"a lone surrogate is an escape", "\"\\udc00\"", "\"\\udc00\""},
        {"line and paragraph separators are escapes", "\"a\\u2028b\u2029\"", "\"a\\u2028b\\u2029\""},
        {"an escaped separator counts six units", "\"" + std::string(30, 'a') + "\\u2028\\u2029\"",
         "\"" + std::string(30, 'a') + "\\u2028\\u2\xe2\x80\xa6"},
        {"a megabyte string costs no more", "\"" + std::string(1 << 20, 'm') + "\"",
         "\"" + std::string(39, 'm') + "\xe2\x80\xa6"},
    };
    for (const Case& c : cases) {
        DocumentStore store = parseJson(c.value);
        EXPECT_EQ(sampleText(store, store.root()), c.sample) << c.name;
    }
}

TEST(DocumentSkeleton, DepthFieldAndTextLimitsSetTheTruncationLine)
{
    // 100 levels: recorded down to level 13, the rest cut.
    std::string deep = skeletonTextOf(nestedArrays(100));
    std::string expected = "root: array";
    for (int level = 1; level <= 13; ++level)
        expected += "\n" + repeated("[]", level, "") + ": array len=1";
    EXPECT_EQ(deep, expected + kTruncated);
    // Exactly 13 levels of containers with an empty one at the bottom is not cut.
    EXPECT_EQ(skeletonTextOf(nestedArrays(14)).find("truncated"), std::string::npos);

    // Builds 250 keys, k1000 to k1249; their fixed width makes k1199 the last of the first 200
    // fields.
    std::string wide = "{";
    for (int i = 0; i < 250; ++i)
        wide += std::string(i ? "," : "") + "\"k" + std::to_string(1000 + i) + "\":0";
    std::string text = skeletonTextOf(wide + "}");
    EXPECT_NE(text.find("\nk1199: number"), std::string::npos);
    EXPECT_EQ(text.find("k1200"), std::string::npos) << "only 200 fields";
    // The field cap alone is enough to end the text with the truncation line.
    EXPECT_EQ(text.substr(text.size() - kTruncated.size()), kTruncated);

    // "root: object\n" is 13 units; an astral character straddling unit 8192 is left out whole.
    std::string key = std::string(8192 - 13 - 1, 'k') + "\xf0\x9f\x98\x80";
    text = skeletonTextOf("{\"" + key + "\":1}");
    // Here 13 + 8178 = 8191 units, and the two-unit astral character would end at unit 8193, so it
    // is dropped. The key line keeps no type part, and the shorter truncation line follows.
    EXPECT_EQ(text, "root: object\n" + std::string(8192 - 14, 'k') + "\n\xe2\x80\xa6(truncated)");
    // With one k fewer, the key ends at exactly unit 8192 and is kept whole, but the text is still
    // cut before its type part.
    key = std::string(8192 - 13 - 2, 'k') + "\xf0\x9f\x98\x80";
    text = skeletonTextOf("{\"" + key + "\":1}");
    EXPECT_EQ(text, "root: object\n" + key + "\n\xe2\x80\xa6(truncated)");
}

TEST(DocumentSkeleton, KeysCannotForgeLinesOfThePrompt)
{
    std::string text = skeletonTextOf(
        R"({"a\nroot: forged":1,"tab\there":2,"ls\u2028ps\u2029":3,"lone\ud800":4,"back\\slash \"q\"":5,"pair\ud83d\ude00":6})");
    // Newlines, tabs, line and paragraph separators and lone surrogates in keys come out as
    // escapes, so no key can start a line of its own. Backslashes and quotes pass through
    // unescaped, and a valid surrogate pair becomes its UTF-8 character.
    EXPECT_EQ(text, "root: object\n"
                    "a\\nroot: forged: number e.g. 1\n"
                    "tab\\there: number e.g. 2\n"
                    "ls\\u2028ps\\u2029: number e.g. 3\n"
                    "lone\\ud800: number e.g. 4\n"
                    "back\\slash \"q\": number e.g. 5\n"
                    "pair\xf0\x9f\x98\x80: number e.g. 6");
}

TEST(DocumentSkeleton, VisitBudgetStopsTheWalkAndChangesNothingBelowIt)
{
    DocumentStore store = parseJson(R"({"a":[1,2,3],"b":{"c":"x","d":[true,false]}})"); // 10 values
    Skeleton whole = skeletonOf(store, store.root());
    EXPECT_FALSE(whole.truncated);
    // A budget equal to the value count walks everything, so the text matches the walk with no
    // budget.
    EXPECT_EQ(skeletonText(skeletonOf(store, store.root(), 10)), skeletonText(whole));
    // With one fewer visit, the last value, false, is never reached. The b.d[] examples lose it,
    // and the truncation line is appended.
    Skeleton cut = skeletonOf(store, store.root(), 9);
    EXPECT_TRUE(cut.truncated);
    EXPECT_EQ(skeletonText(cut), "root: object\na: array len=3\na[]: number e.g. 1, 2, 3\nb: object\n"
                                 "b.c: string e.g. \"x\"\nb.d: array len=2\nb.d[]: boolean e.g. true" + kTruncated);
}

TEST(DocumentSkeleton, HostileDocumentsStayQuickAndSmall)
{
    // More members under one object than the visit budget, and keys of a megabyte under one another.
    std::string wide = "{\"k\":0";
    // Having more members than kSkeletonVisitBudget makes the budget end the walk partway through
    // a single object.
    for (std::size_t i = 0; i < kSkeletonVisitBudget + 50000; ++i)
        wide += ",\"m" + std::to_string(i) + "\":" + std::to_string(i);
    wide += "}";
    std::string longKey(1 << 20, 'x');
    // Two nested megabyte keys give paths far past the path byte limit at the second level.
    std::string tall = "{\"" + longKey + "\":{\"" + longKey + "\":{\"a\":1,\"b\":2}}}";
    for (const std::string* json : {&wide, &tall}) {
        DocumentStore store = parseJson(*json);
        auto start = std::chrono::steady_clock::now();
        Skeleton skeleton = skeletonOf(store, store.root());
        std::string text = skeletonText(skeleton);
        // Five seconds bounds the walk and the rendering together for each document.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_TRUE(skeleton.truncated);
        std::size_t pathBytes = 0;
        for (const SkeletonField& field : skeleton.fields)
            pathBytes += field.path.size();
        // Each megabyte key alone would exceed kSkeletonPathBytes, so this shows that the kept
        // paths are capped.
        EXPECT_LE(pathBytes, kSkeletonPathBytes);
        // The rendered text may run past kSkeletonTextSize, but the test holds it to three times
        // that size.
        EXPECT_LE(text.size(), 3 * kSkeletonTextSize);
    }
}
