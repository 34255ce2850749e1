// Tests of the row sort: the cell compare, absent cells, ties, the compact entries of number and
// text columns against a reference, and mixed-kind columns whose compare is no strict weak
// order. Built twice: once against the engine, once with a checking standard library.
#include "core/read_document.h"
#include "support/parse_json.h"
#include "tables/row_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zendrel {
namespace {

using zendrel::testing::parseJson;

TEST(RowSort, CompareValuesByKindThenText)
{
    DocumentStore store = parseJson(R"([10, "9", 2, true, false, [1,[2,null],"x"], "1,2,,x", {"a":1}, "[object Object]",
        "\uffff", "\ud83d\ude00", null, "null", "ab", "a"])");
    auto cmp = [&](int a, int b) { return compareValues(store, store.child(store.root(), a), store.child(store.root(), b)); };
    EXPECT_GT(cmp(0, 2), 0);  // 10 > 2 numerically
    EXPECT_LT(cmp(0, 1), 0);  // the number 10 sorts before the string 9
    EXPECT_GT(cmp(3, 4), 0);  // false before true
    EXPECT_EQ(cmp(5, 6), 0);  // an array compares as its items joined by ",", null empty
    EXPECT_EQ(cmp(7, 8), 0);  // an object compares as [object Object]
    EXPECT_GT(cmp(9, 10), 0); // UTF-16 order: U+FFFF after the surrogate pair of U+1F600
    EXPECT_EQ(cmp(11, 12), 0);
    EXPECT_GT(cmp(13, 14), 0); // a proper prefix sorts first
}

TEST(RowSort, CompareUtf16HandlesLoneSurrogatesAndPairs)
{
    std::string lone = "\xED\xA0\xBD";       // lone U+D83D
    std::string pair = "\xF0\x9F\x98\x80";    // U+1F600 = D83D DE00
    EXPECT_LT(compareUtf16(lone, pair), 0);   // a proper prefix in UTF-16
    EXPECT_LT(compareUtf16(pair, "\xEE\x80\x80"), 0); // U+E000 sorts after any surrogate
    EXPECT_EQ(compareUtf16("abc", "abc"), 0);
}

TEST(RowSort, SortRowsPutsAbsentLastAndKeepsTiesInIndexOrder)
{
    DocumentStore mixed = parseJson(R"([{"v":3},{"v":"x"},{"w":1},{"v":1},{"v":null}])");
    EXPECT_EQ(sortRows(mixed, mixed.root(), "v", SortDir::Asc), (RowOrder{3, 0, 4, 1, 2}));
    EXPECT_EQ(sortRows(mixed, mixed.root(), "v", SortDir::Desc), (RowOrder{1, 4, 0, 3, 2}));

    DocumentStore ties = parseJson(R"([{"v":1},{"v":2},{"v":1},{},{"v":2}])");
    EXPECT_EQ(sortRows(ties, ties.root(), "v", SortDir::Desc), (RowOrder{1, 4, 0, 2, 3}));
    EXPECT_EQ(sortRows(ties, ties.root(), "v", SortDir::Asc), (RowOrder{0, 2, 1, 4, 3}));
}

// The row order a stable sort with compareValues gives, absent cells last: what every column,
// however its cells are sorted inside, must come out as.
RowOrder referenceOrder(const DocumentStore& store, const std::string& column, SortDir dir)
{
    RowOrder present, absent;
    for (std::uint32_t r = 0; r < store.size(store.root()); ++r)
        (store.member(store.child(store.root(), r), column) ? present : absent).push_back(r);
    std::stable_sort(present.begin(), present.end(), [&](std::uint32_t x, std::uint32_t y) {
        int c = compareValues(store, *store.member(store.child(store.root(), x), column),
                              *store.member(store.child(store.root(), y), column));
        return dir == SortDir::Desc ? c > 0 : c < 0;
    });
    present.insert(present.end(), absent.begin(), absent.end());
    return present;
}

TEST(RowSort, SortRowsAgreesWithCompareValuesOnTextNumberAndMixedColumns)
{
    // Texts sharing a prefix, around every place where byte order and UTF-16 order part:
    // U+E000 and U+FFFD against a surrogate pair, lone surrogates, NUL, and proper prefixes.
    const std::vector<std::string> pieces = {"a", "b", "SKU-", "\\u00e9", "\\u20ac", "\\ue000", "\\ufffd",
                                             "\\ud83d\\ude00", "\\ud800", "\\udc00", "\\u0000", "0", "9", "z"};
    std::uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    std::string json = "[";
    for (int r = 0; r < 600; ++r) {
        std::string text = "SKU-";
        for (std::uint32_t i = 0, n = next() % 12; i < n; ++i)
            text += pieces[next() % pieces.size()];
        double number = (double(next() % 2001) - 1000) / 8;
        std::string row = "{";
        if (r % 37 != 5)
            row += "\"s\":\"" + text + "\",";
        if (r % 41 != 7)
            row += "\"n\":" + (r % 53 == 0 ? std::string(r % 2 ? "-0" : "1e400") : std::to_string(number)) + ",";
        row += "\"m\":" + (r % 3 ? "\"" + text + "\"" : std::to_string(number)) + "}";
        json += (r ? "," : "") + row;
    }
    json += "]";
    DocumentStore store = parseJson(json);
    for (const char* column : {"s", "n", "m"}) {
        for (SortDir dir : {SortDir::Asc, SortDir::Desc})
            EXPECT_EQ(sortRows(store, store.root(), column, dir), referenceOrder(store, column, dir)) << column;
    }
}

TEST(RowSort, MixedKindColumnsSortStablyWhateverTheCompareSays)
{
    // Numbers against texts compare as text, so 2 < 10 < "1x" < 2: no order exists, and a sort
    // that needs one may run out of its range. Every row must still come out exactly once, rows
    // without the cell last in index order, the same order every time.
    const std::vector<std::string> cells = {"2", "10", "\"1x\"", "\"9\"", "\"10\"", "true", "false", "\"true\"",
                                            "null", "[1,2]", "{\"a\":1}", "3.5", "\"3\"", "-1", "\"-\"", "1e400"};
    std::uint32_t seed = 7;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
    std::string json = "[";
    std::vector<std::string> written;
    for (int r = 0; r < 5000; ++r) {
        const bool absent = r % 97 == 3;
        const std::string cell = cells[next() % cells.size()];
        written.push_back(absent ? "" : cell);
        json += std::string(r ? "," : "") + (absent ? "{}" : "{\"v\":" + cell + "}");
    }
    DocumentStore store = parseJson(json + "]");
    for (SortDir dir : {SortDir::Asc, SortDir::Desc}) {
        SCOPED_TRACE(dir == SortDir::Asc ? "asc" : "desc");
        const RowOrder order = sortRows(store, store.root(), "v", dir);
        ASSERT_EQ(order.size(), 5000u);
        RowOrder sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (std::uint32_t r = 0; r < 5000; ++r)
            ASSERT_EQ(sorted[r], r);
        // Absent rows last, in index order.
        std::size_t firstAbsent = 0;
        while (firstAbsent < order.size() && !written[order[firstAbsent]].empty())
            ++firstAbsent;
        for (std::size_t i = firstAbsent; i < order.size(); ++i) {
            EXPECT_TRUE(written[order[i]].empty()) << i;
            if (i > firstAbsent) {
                EXPECT_LT(order[i - 1], order[i]);
            }
        }
        EXPECT_EQ(order, sortRows(store, store.root(), "v", dir)); // the same every time
    }
}

} // namespace
} // namespace zendrel
