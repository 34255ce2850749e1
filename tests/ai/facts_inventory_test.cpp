// The facts inventory and its text: the examples Explain relies on, the limits, and the walk
// run in slices.
#include "ai/facts_inventory.h"

#include "support/parse_json.h"

#include <gtest/gtest.h>

#include <string>

using namespace zendrel;
using namespace zendrel::ai;
using zendrel::testing::parseJson;

namespace {

// Parses the JSON and renders the facts inventory of the whole document.
std::string factsTextOf(const std::string& json)
{
    DocumentStore store = parseJson(json);
    return factsText(factsOf(store, store.root()));
}

// A root array of `elements` zeros.
std::string zeros(std::size_t elements)
{
    // Sizes the text for a bracket, the zeros and the commas between them (2n+1 characters) and
    // fills it all with commas. It then sets the brackets and every odd position to '0'; for
    // example, 3 gives [0,0,0].
    std::string json(2 * elements + 1, ',');
    json.front() = '[';
    for (std::size_t i = 0; i < elements; ++i)
        json[2 * i + 1] = '0';
    json.back() = ']';
    return json;
}

// The line appended whenever a limit stops the walk early, as the cases that stop expect.
const std::string kNote =
    "\n(Note: the document is very large; some deep or rare fields may not be reflected above. Array lengths remain exact.)";

} // namespace

TEST(FactsInventory, ExamplesGiveTheirExactText)
{
    std::string keys500 = "{";
    for (int i = 0; i < 500; ++i)
        keys500 += std::string(i ? "," : "") + "\"k" + std::to_string(i) + "\":\"v\"";
    keys500 += "}";
    struct Case {
        const char* name;
        std::string json;
        std::string text;
    };
    // In these cases, the root key list shows eight keys and then a count of more keys, which is
    // +192 for 500 keys. Index-like keys are listed first, and the rest keep document order. The
    // numeric fields are sorted in UTF-16 code unit order, which can differ from the key list's
    // order. Depth counts path levels below the root: a, a[], a[].t and a[].t[] make four. The
    // deepest path is the first to reach that depth. A collection line gives the number of arrays
    // at a path and the lowest and highest item counts among them.
    const Case cases[] = {
        {"root number", "7", "root: number"},
        {"empty root object", "{}", "root: object"},
        {"empty root array", "[]", "root: array\n(root array) \xe2\x80\x94 0 items"},
        {"two arrays of 2 and 5", R"({"a":[{"t":[1,2]},{"t":[1,2,3,4,5]}]})",
         "root: object (keys: a)\na \xe2\x80\x94 2 items\na[].t \xe2\x80\x94 2 arrays, 2\xe2\x80\x93" "5 items each\n"
         "fields: 4 distinct paths, up to 4 levels deep (deepest: a[].t[])\nnumeric fields: only 1 \xe2\x80\x94 a[].t[]"},
        {"one array of 3", R"({"x":[true,false,null]})",
         "root: object (keys: x)\nx \xe2\x80\x94 3 items\nfields: 2 distinct paths, up to 2 levels deep (deepest: x[])\n"
         "numeric fields: none (other scalar fields: boolean, null)"},
        {"500 keys show +192", keys500,
         "root: object (keys: k0, k1, k2, k3, k4, k5, k6, k7, \xe2\x80\xa6 (+192))\n"
         "fields: 500 distinct paths, up to 1 levels deep (deepest: k0)\nnumeric fields: none (other scalar fields: string)"},
        {"nine keys, index-like first", R"({"b":1,"a":2,"c":3,"d":4,"e":5,"f":6,"g":7,"2":8,"1":9})",
         "root: object (keys: 1, 2, b, a, c, d, e, f, \xe2\x80\xa6 (+1))\n"
         "fields: 9 distinct paths, up to 1 levels deep (deepest: 1)\n"
         "numeric fields: 9 \xe2\x80\x94 1, 2, a, b, c, d, e, f, g"},
        {"numeric paths in UTF-16 order", "{\"\xee\x80\x80\":1,\"\xf0\x9f\x98\x80\":2,\"z\":3,\"s\":\"t\"}",
         "root: object (keys: \xee\x80\x80, \xf0\x9f\x98\x80, z, s)\n"
         "fields: 4 distinct paths, up to 1 levels deep (deepest: \xee\x80\x80)\n"
         "numeric fields: 3 \xe2\x80\x94 z, \xf0\x9f\x98\x80, \xee\x80\x80"},
        {"root array of records", R"([{"id":1,"tags":["a"]},{"id":2,"tags":[]}])",
         "root: array\n(root array) \xe2\x80\x94 2 items\n[].tags \xe2\x80\x94 2 arrays, 0\xe2\x80\x93" "1 items each\n"
         "fields: 4 distinct paths, up to 3 levels deep (deepest: [].tags[])\nnumeric fields: only 1 \xe2\x80\x94 [].id"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(factsTextOf(c.json), c.text) << c.name;
}

TEST(FactsInventory, HundredLevelsDeepAreCountedWhole)
{
    std::string json = std::string(100, '[') + "1" + std::string(100, ']');
    DocumentStore store = parseJson(json);
    FactsInventory facts = factsOf(store, store.root());
    // A hundred levels stay within every limit, so the walk completes. Each level adds one
    // distinct path with one more [], down to the innermost number.
    EXPECT_TRUE(facts.complete);
    EXPECT_EQ(facts.maxDepth, 100u);
    EXPECT_EQ(facts.fieldCount, 100u);
    std::string deepest;
    for (int i = 0; i < 100; ++i)
        deepest += "[]";
    EXPECT_EQ(facts.deepestPath, deepest);
    EXPECT_EQ(facts.collections.size(), 100u);
    std::string text = factsText(facts);
    EXPECT_NE(text.find("fields: 100 distinct paths, up to 100 levels deep (deepest: " + deepest + ")"),
              std::string::npos);
    // The text caps its collection lines, so a collection 13 brackets deep never shows, even
    // though facts.collections holds all 100.
    EXPECT_EQ(text.find("[][][][][][][][][][][][][] \xe2\x80\x94"), std::string::npos) << "only 12 collections";
}

TEST(FactsInventory, MoreThanFiveMillionValuesEndTheWalkWithItsNote)
{
    // The root and 4,999,999 elements are exactly the limit; one more element passes it.
    std::string atLimit = factsTextOf(zeros(kFactsMaxValues - 1));
    // At exactly kFactsMaxValues values the walk finishes, so the text has neither the wording of
    // an early stop nor the note.
    EXPECT_EQ(atLimit, "root: array\n(root array) \xe2\x80\x94 4999999 items\n"
                       "fields: 1 distinct paths, up to 1 levels deep (deepest: [])\nnumeric fields: only 1 \xe2\x80\x94 []");
    // With one more value the walk stops early. The numeric line switches to its found-so-far form
    // and the note follows, while the array length still reads an exact 5000000.
    EXPECT_EQ(factsTextOf(zeros(kFactsMaxValues)),
              "root: array\n(root array) \xe2\x80\x94 5000000 items\n"
              "fields: 1 distinct paths, up to 1 levels deep (deepest: [])\n"
              "numeric fields found so far: 1 (scan stopped early on a large document \xe2\x80\x94 inventory may be "
              "incomplete): []" + kNote);
}

TEST(FactsInventory, PathLimitsSkipNewPathsAndSayTheInventoryIsIncomplete)
{
    std::string wide = "{";
    for (std::size_t i = 0; i < kFactsMaxPaths + 10; ++i)
        wide += std::string(i ? "," : "") + "\"k" + std::to_string(i) + "\":\"v\"";
    wide += "}";
    DocumentStore store = parseJson(wide);
    FactsInventory facts = factsOf(store, store.root());
    EXPECT_FALSE(facts.complete);
    // The path cap leaves fieldCount one short of kFactsMaxPaths; the remaining keys are skipped,
    // which marks the inventory incomplete.
    EXPECT_EQ(facts.fieldCount, kFactsMaxPaths - 1);
    std::string text = factsText(facts);
    // With only string values, no numeric path was found, so the text uses the form of an early
    // stop with none found, followed by the note.
    EXPECT_NE(text.find("\nnumeric fields: none found before the scan stopped early (inventory may be incomplete)"
                        + kNote),
              std::string::npos);

    // [1,[1,[1,...]]] a hundred thousand deep: paths of quadratic total length are not all kept.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "[1,";
    deep += "1" + std::string(100000, ']');
    DocumentStore deepStore = parseJson(deep);
    FactsInventory deepFacts = factsOf(deepStore, deepStore.root());
    EXPECT_FALSE(deepFacts.complete);
    std::size_t pathBytes = 0;
    for (const std::string& path : deepFacts.numericPaths)
        pathBytes += path.size();
    // The numeric path bytes stay within kFactsPathBytes, while the depth count still goes past a
    // thousand levels. Depth is therefore measured even where paths are not kept.
    EXPECT_LE(pathBytes, kFactsPathBytes);
    EXPECT_GT(deepFacts.maxDepth, 1000u);
}

TEST(FactsInventory, SlicesAndPausePointsGiveTheSameResult)
{
    std::string json = R"({"rows":[)";
    for (int i = 0; i < 20000; ++i)
        json += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i) + R"(,"tags":["x","y"],"ok":true})";
    json += "]}";
    DocumentStore store = parseJson(json);
    std::string whole = factsText(factsOf(store, store.root()));

    // advance() returns false at each pause point and true once the walk ends.
    FactsRun paused{StableDocument(store)};
    int pauses = 0;
    while (!paused.advance()) {
        ++pauses;
        // Pauses fall only on multiples of kFactsPauseInterval visited values.
        EXPECT_EQ(paused.visitedValues() % kFactsPauseInterval, 0u);
    }
    EXPECT_EQ(pauses, static_cast<int>(paused.visitedValues() / kFactsPauseInterval));
    EXPECT_EQ(factsText(paused.result()), whole);

    FactsRun sliced{StableDocument(store)};
    int slices = 1;
    // A deadline of now has already passed when step() checks it, so each call runs to the next
    // pause point. slices counts the calls, including the one that finishes.
    while (!sliced.step(RunClock::now()))
        ++slices;
    EXPECT_EQ(slices, pauses + 1) << "a deadline already past stops at every pause point";
    // Slicing, like pausing, must not change the result, so both texts are compared with the
    // uninterrupted walk.
    EXPECT_EQ(factsText(sliced.result()), whole);
    EXPECT_TRUE(sliced.finished());
}
