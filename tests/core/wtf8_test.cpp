/*
 * Checks the wtf8 helpers: counting UTF-16 units, encoding and decoding every range of code points
 * including lone surrogates, rejecting overlong and truncated sequences one byte at a time,
 * cutting text at a count of UTF-16 units, taking a prefix that ends on a code-point boundary, and
 * converting to and from UTF-16.
 */
#include "core/wtf8.h"

#include <gtest/gtest.h>

#include <vector>

namespace zendrel {
namespace {

// U+1F600 in UTF-8, and the lone surrogates U+D800 / U+DC00 as WTF-8.
const std::string kGrin = "\xF0\x9F\x98\x80";
const std::string kLoneHigh = "\xED\xA0\x80";
const std::string kLoneLow = "\xED\xB0\x80";

TEST(Wtf8, Utf16LengthCountsAstralAsTwo)
{
    struct Case { std::string text; std::size_t units; };
    // U+1F600 counts as 2 units, so "abcdefg" + kGrin + "hijklmnop" gives 7 + 2 + 9 = 18. Each
    // lone surrogate counts as 1.
    const std::vector<Case> cases = {
        {"", 0},
        {"abc", 3},
        {"abcdefghijklmnopqrstuvwxyz", 26},
        {"caf\xC3\xA9", 4},
        {"\xE2\x80\xA8", 1},
        {kGrin, 2},
        {"abcdefg" + kGrin + "hijklmnop", 18},
        {kLoneHigh + "x" + kLoneLow, 3},
        {"\xFF" "a", 2}, // an invalid byte stands for one U+FFFD
    };
    for (const Case& c : cases) EXPECT_EQ(wtf8::utf16Length(c.text), c.units) << c.text;
}

TEST(Wtf8, DecodeAndAppendRoundTripEveryKindOfCodePoint)
{
    // The list covers the first and last code point of each encoding length, and both ends of the
    // high and low surrogate ranges.
    const std::vector<char32_t> points = {0x0, 0x41, 0x7F, 0x80, 0x7FF, 0x800, 0xD7FF, 0xD800, 0xDBFF,
                                          0xDC00, 0xDFFF, 0xE000, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};
    std::string text;
    for (char32_t c : points) wtf8::appendCodePoint(text, c);
    std::vector<char32_t> back;
    wtf8::forEachCodePoint(text, [&](char32_t c) { back.push_back(c); });
    EXPECT_EQ(back, points);
}

TEST(Wtf8, DecodeRejectsOverlongAndTruncatedSequences)
{
    // Each bad sequence decodes to kReplacement and advances by a single byte, so decoding starts
    // again at the next byte.
    for (std::string bad : {"\xC0\x80", "\xE0\x80\x80", "\xF0\x80\x80\x80", "\xF4\x90\x80\x80", "\xE2\x80", "\x80"}) {
        std::size_t pos = 0;
        EXPECT_EQ(wtf8::decode(bad, pos), wtf8::kReplacement);
        EXPECT_EQ(pos, 1u);
    }
}

TEST(Wtf8, CutCountsUnitsAndKeepsHighSurrogateOfSplitPair)
{
    struct Case { std::string text; std::size_t units; std::string cut; };
    // A cut that falls inside a pair keeps the high half as its own 3-byte sequence: 2 units of
    // "a" + kGrin + "b" give "a" plus U+D83D. A limit beyond the length returns the whole text.
    const std::vector<Case> cases = {
        {"abcdef", 3, "abc"},
        {"abc", 10, "abc"},
        {"abc", 0, ""},
        {"a" + kGrin + "b", 1, "a"},
        {"a" + kGrin + "b", 2, "a\xED\xA0\xBD"},
        {"a" + kGrin + "b", 3, "a" + kGrin},
        {"\xC3\xA9\xC3\xA9", 1, "\xC3\xA9"},
        {"0123456789" + kGrin, 11, "0123456789\xED\xA0\xBD"},
    };
    for (const Case& c : cases) EXPECT_EQ(wtf8::cutUtf16(c.text, c.units), c.cut) << c.text << " @" << c.units;
}

TEST(Wtf8, PrefixBytesStopsOnCodePointBoundary)
{
    std::size_t taken = 0;
    // Here the pair is not split: "a" uses 1 of the 2 units and U+1F600 needs 2 more, so the
    // prefix stops after 1 byte.
    EXPECT_EQ(wtf8::prefixBytes("a" + kGrin, 2, &taken), 1u);
    EXPECT_EQ(taken, 1u);
    EXPECT_EQ(wtf8::prefixBytes("abcdefghijk", 9, &taken), 9u);
    EXPECT_EQ(taken, 9u);
}

TEST(Wtf8, Utf16ConversionKeepsLoneSurrogatesAndJoinsPairs)
{
    const std::string text = "a" + kGrin + kLoneHigh + "\xC3\xA9" + kLoneLow;
    const std::u16string units = u"a\U0001F600\xD800\u00E9\xDC00";
    // Lone surrogates map to single UTF-16 units, and the 4-byte character maps to a pair.
    EXPECT_EQ(wtf8::toUtf16(text), units);
    EXPECT_EQ(wtf8::fromUtf16(units), text);
    // A high and a low surrogate that meet in UTF-16 are one character.
    EXPECT_EQ(wtf8::fromUtf16(u"\xD83D\xDE00"), kGrin);
}

} // namespace
} // namespace zendrel
