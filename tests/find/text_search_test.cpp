#include "find/text_search.h"

#include "core/text_forms.h"
#include "core/wtf8.h"

#include "find_fixture.h"
#include "reference_find.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>

namespace zendrel {
namespace {

using testing::displayPaths;
using testing::keysOf;
using testing::load;
using testing::runSearch;
using Paths = std::vector<std::string>;

TEST(TextSearch, KeysAndScalarTextsInPreOrder)
{
    struct Case {
        std::string document;
        std::string needle;
        Paths matches;
    };
    const std::vector<Case> cases = {
        {R"({"id": 1, "rows": [{"uid": "x"}, {"name": "Idaho"}]})", "id", {"id", "rows[0].uid", "rows[1].name"}},
        {R"({"id": 1, "rows": [{"uid": "x"}, {"name": "Idaho"}]})", "ROWS", {"rows"}},
        {R"({"list": ["x", "y", 3], "n": 105, "k0": true, "z": "no", "f": 1.50, "e": -0.0, "big": 1e21})", "0",
         {"n", "k0", "e"}},
        {R"({"f": 1.50, "g": "1.50"})", "1.5", {"f", "g"}},
        {R"({"f": 1.50, "g": "1.50"})", "1.50", {"g"}},
        {R"({"big": 1e21, "small": 1.5e-7, "inf": 1e400, "neg": -1e400})", "1e+21", {"big"}},
        {R"({"big": 1e21, "small": 1.5e-7, "inf": 1e400, "neg": -1e400})", "1e21", {}},
        {R"({"big": 1e21, "small": 1.5e-7, "inf": 1e400, "neg": -1e400})", "E-7", {"small"}},
        {R"({"big": 1e21, "small": 1.5e-7, "inf": 1e400, "neg": -1e400})", "infinity", {"inf", "neg"}},
        {R"({"big": 1e21, "small": 1.5e-7, "inf": 1e400, "neg": -1e400})", "-inf", {"neg"}},
        {R"([true, "untrue", false, {"TRUE": 0}])", "true", {"[0]", "[1]", "[3].TRUE"}},
        {R"({"a": null, "nullable": false, "b": "NULL", "c": [null]})", "null", {"a", "nullable", "b", "c[0]"}},
        {R"({"a": false, "b": "False"})", "fals", {"a", "b"}},
        {R"("hello")", "ELL", {"$"}},
        {R"({"first name": "x", "b": "a b", "c": "ab", "d": [" "]})", " ", {"[\"first name\"]", "b", "d[0]"}},
        {R"({"a": {"b": {"c": "abc"}}, "abc": [{"abc": 1}]})", "abc", {"a.b.c", "abc", "abc[0].abc"}},
        {R"({"a": [], "b": {}})", "[", {}},
        {R"({"a": [], "b": {}})", "{0}", {}},
        // Numbers whose number text says another number are found by the file's own text too.
        {R"({"id": 12345678901234567890, "n": 12345678901234567000})", "12345678901234567890", {"id"}},
        {R"({"id": 12345678901234567890, "n": 12345678901234567000})", "1234567000", {"id", "n"}},
        {R"({"inf": 1e400, "neg": -1E400})", "1e400", {"inf", "neg"}},
    };
    for (const Case& c : cases) {
        DocumentStore store = load(c.document);
        MatchSetPtr result = runSearch(store, c.needle);
        EXPECT_EQ(displayPaths(store, *result), c.matches) << c.needle << " in " << c.document;
        EXPECT_FALSE(result->overflow());
    }
}

TEST(TextSearch, UnicodeLowerCase)
{
    struct Case {
        std::string text;
        std::string needle;
        bool found;
    };
    const std::vector<Case> cases = {
        {"Caf\xC3\x89", "caf\xC3\xA9", true},                  // É
        {"caf\xC3\xA9", "CAF\xC3\x89", true},
        {"Krak\xC3\xB3w", "KRAK", true},                        // ASCII needle, non-ASCII text
        {"Krak\xC3\xB3w", "\xC3\x93W", true},
        {"cafe\xCC\x81", "caf\xC3\xA9", false},                 // no normalisation
        {"STRASSE", "stra\xC3\x9F" "e", false},                 // no folding beyond lower case
        {"\xE1\xBA\x9E", "\xC3\x9F", true},                     // ẞ lowers to ß
        {"\xE2\x84\xAA" "elvin", "kelvin", true},               // the Kelvin sign lowers to k
        {"\xC4\xB0stanbul", "istanbul", false},                 // İ lowers to i and a combining dot
        {"\xC4\xB0stanbul", "i\xCC\x87stanbul", true},
        {"\xC4\xB0stanbul", "I\xCC\x87S", true},
        {"x\xC4\xB0", "xi", true},
        {"x\xC4\xB0", "\xCC\x87", true},                         // the dot of İ's lower case
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82", true},   // ΟΔΟΣ: final sigma
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x83", false},
        {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xA3", false},          // a lone Σ lowers to σ
        {"\xCE\xA3\xCE\x91", "\xCF\x83\xCE\xB1", true},                   // ΣΑ: not final
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},                   // Deseret, astral
        {"\xF0\x9F\x98\x80", "\xED\xA0\xBD", true},                       // lone high surrogate meets a pair
        {"\xF0\x9F\x98\x80", "\xED\xB8\x80", true},                       // and the low one
        {"\xF0\x9F\x98\x81", "\xED\xB8\x80", false},
        {"a\xED\xA0\x80z", "\xED\xA0\x80Z", true},                        // lone surrogate in the text
        {"abc", "\xFF", false},                                           // not UTF-8: U+FFFD
        {"a\xEF\xBF\xBD", "\xFF", true},
    };
    for (const Case& c : cases) {
        DocumentStore store = load(jsonString(c.text));
        EXPECT_EQ(runSearch(store, c.needle)->size(), c.found ? 1u : 0u) << c.needle << " in " << c.text;
        Needle needle(c.needle);
        EXPECT_EQ(needle.foundIn(c.text), c.found) << c.needle << " in " << c.text;
        SearchRun wide(store, wtf8::toUtf16(c.needle));
        EXPECT_EQ(testing::stepToEnd(wide)->size(), c.found ? 1u : 0u) << c.needle << " in " << c.text;
    }
}

TEST(TextSearch, NeedleFoundAtEveryPlaceOfTextsOfEveryLength)
{
    // Around the eight-byte words the search reads: every length, every place, either case.
    for (const std::string needle : {"a", "aBc", "abcdefghij", "-1.5e"}) {
        Needle lower(needle);
        for (std::size_t length = needle.size(); length < 27; ++length) {
            for (std::size_t at = 0; at + needle.size() <= length; ++at) {
                std::string text(length, 'x');
                for (std::size_t k = 0; k < needle.size(); ++k) text[at + k] = char(std::toupper(needle[k]));
                EXPECT_TRUE(lower.foundIn(text)) << needle << " in " << text;
                text[at + needle.size() - 1] = '#'; // one character short of a match
                EXPECT_FALSE(lower.foundIn(text)) << needle << " in " << text;
                text.push_back('\xC3'); // and with a non-ASCII character after it
                text.push_back('\xA9');
                EXPECT_FALSE(lower.foundIn(text)) << needle << " in " << text;
            }
        }
    }
}

TEST(TextSearch, EmptyNeedleAndTheCap)
{
    DocumentStore store = load(testing::kSample);
    MatchSetPtr empty = runSearch(store, "");
    EXPECT_TRUE(empty->empty());
    EXPECT_FALSE(empty->overflow());

    for (int n : {9999, 10000, 10001}) {
        std::string doc = "[";
        for (int i = 0; i < n; ++i) doc += (i ? ",\"x\"" : "\"x\"");
        DocumentStore many = load(doc + ",{\"x\": \"after\"}]");
        SearchRun run(many, "X");
        MatchSetPtr result = testing::stepToEnd(run);
        // The object's key x comes after the strings; a capped run stops before visiting it.
        EXPECT_EQ(result->size(), std::min(n + 1, 10000)) << n;
        EXPECT_EQ(result->overflow(), n + 1 > 10000) << n;
        // Nothing after the 10001st match is visited.
        if (n == 10001) {
            EXPECT_EQ(run.workItems(), 10002u);
        }
    }
}

TEST(TextSearch, AgreesWithThePlainSearchWhateverThePauses)
{
    std::mt19937 random(11);
    const std::vector<std::string> pieces = {"a", "B", "7", "-", ".", "e", "\xC3\xA9", "\xC3\x89", "\xCE\xA3", " ",
                                             "\xE2\x84\xAA", "\xC4\xB0", "k", "i", "\xF0\x9F\x98\x80", "null", "tru"};
    for (int round = 0; round < 40; ++round) {
        std::string doc = "[";
        for (int i = 0; i < 300; ++i) {
            std::string text;
            for (int k = random() % 5; k > 0; --k) text += pieces[random() % pieces.size()];
            std::string json = jsonString(text);
            switch (random() % 6) {
            case 0: doc += json; break;
            case 1: doc += "{" + json + ": " + std::to_string(int(random() % 2000) - 1000) + "e" + std::to_string(random() % 30) + "}"; break;
            case 2: doc += "[null, true, false, " + json + "]"; break;
            case 3: doc += std::to_string(double(random() % 100000) / 64); break;
            default: doc += "{\"k\": {" + json + ": [" + json + "]}}"; break;
            }
            doc += i < 299 ? "," : "]";
        }
        DocumentStore store = load(doc);
        std::string needle;
        for (int k = 1 + random() % 2; k > 0; --k) needle += pieces[random() % pieces.size()];
        reference::Result expected = reference::search(store, needle, 10'000'000);
        for (std::size_t budget : {std::size_t(1), std::size_t(5), kPauseInterval}) {
            MatchSetPtr result = runSearch(store, needle, budget);
            EXPECT_EQ(keysOf(store, *result), expected.keys) << needle << " budget " << budget;
        }
    }
}

TEST(TextSearch, DeepDocument)
{
    DocumentStore store = load(std::string(100000, '[') + "\"needle\"" + std::string(100000, ']'));
    MatchSetPtr result = runSearch(store, "NEED");
    ASSERT_EQ(result->size(), 1u);
    EXPECT_EQ(result->path(store, result->matches()[0]).size(), 100000u);
    EXPECT_EQ(result->ancestorCount(), 100000u);
}

} // namespace
} // namespace zendrel
