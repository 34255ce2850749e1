/*
 * Checks that isValidUtf8 accepts strict UTF-8 and nothing else. A parameterised table runs each
 * case under its own name, and two loops place bad or multi-byte sequences at every offset of an
 * ASCII run and across a 32-byte block boundary.
 */
#include "core/utf8_validate.h"

#include <gtest/gtest.h>

#include <string>

namespace zendrel {
namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

// The rejected cases include overlong forms, encoded surrogates (allowed by WTF-8 but not by
// strict UTF-8), code points above U+10FFFF, truncated sequences at the end, and Latin-1 text.
const Utf8Case utf8Cases[] = {
    {"empty", "", true},
    {"ascii", "{\"a\": 1}", true},
    {"two_byte_e_acute", "caf\xC3\xA9", true},
    {"three_byte_euro", "\xE2\x82\xAC", true},
    {"four_byte_emoji", "\xF0\x9F\x98\x80", true},
    {"bom_then_text", "\xEF\xBB\xBF[]", true},
    {"last_scalar_u10ffff", "\xF4\x8F\xBF\xBF", true},
    {"last_before_surrogates_ud7ff", "\xED\x9F\xBF", true},
    {"first_after_surrogates_ue000", "\xEE\x80\x80", true},
    {"lone_continuation", "\x80", false},
    {"overlong_slash_c0af", "\xC0\xAF", false},
    {"overlong_c1", "\xC1\xBF", false},
    {"overlong_three_byte_e080af", "\xE0\x80\xAF", false},
    {"overlong_four_byte_f08080af", "\xF0\x80\x80\xAF", false},
    {"surrogate_high_ud800", "\xED\xA0\x80", false},
    {"surrogate_low_udfff", "\xED\xBF\xBF", false},
    {"above_u10ffff_f490", "\xF4\x90\x80\x80", false},
    {"lead_f5", "\xF5\x80\x80\x80", false},
    {"byte_ff", "\xFF", false},
    {"truncated_two_byte_at_end", "abc\xC3", false},
    {"truncated_four_byte_at_end", "\xF0\x9F\x98", false},
    {"continuation_replaced_by_ascii", "\xE2\x82" "A", false},
    {"latin1_text", "caf\xE9 au lait", false},
};

class Utf8ValidateTable : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8ValidateTable, AcceptsExactlyStrictUtf8)
{
    EXPECT_EQ(isValidUtf8(GetParam().bytes), GetParam().valid);
}

// The generator names each test after its case, so case names must stay unique and be valid test
// names.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8ValidateTable, testing::ValuesIn(utf8Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The 32-byte ASCII fast path must not skip a bad byte at any position of a block.
TEST(Utf8Validate, BadByteAtEveryOffsetOfLongAsciiRun)
{
    for (std::size_t at = 0; at < 100; ++at) {
        // The string is rebuilt on each pass, so every offset is tested alone. At offset 99 the
        // two-byte check is skipped because there is no room for its second byte.
        std::string text(100, 'x');
        text[at] = '\xFF';
        EXPECT_FALSE(isValidUtf8(text)) << "offset " << at;
        text[at] = '\xC3';
        if (at + 1 < text.size()) {
            text[at + 1] = '\xA9';
            EXPECT_TRUE(isValidUtf8(text)) << "offset " << at;
        }
    }
}

TEST(Utf8Validate, SequenceStraddlingBlockBoundaryIsChecked)
{
    // The four-byte sequence sits at bytes 31 to 34, so it starts in the first 32-byte block and
    // ends in the second.
    std::string text(31, 'a');
    text += "\xF0\x9F\x98\x80";
    text += std::string(40, 'b');
    EXPECT_TRUE(isValidUtf8(text));
    // Byte 33 is the third byte of the sequence; replacing it with 'z' breaks the sequence after
    // the boundary.
    text[33] = 'z';
    EXPECT_FALSE(isValidUtf8(text));
}

} // namespace
} // namespace zendrel
