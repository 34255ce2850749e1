/*
 * Pins how parseScalarEntry turns typed text into a Scalar, and how editText renders a Scalar as
 * text that parses back to the same value. Surrounding whitespace, some non-ASCII spaces included,
 * is trimmed only to test for the bare literals true, false and null and for JSON-syntax numbers.
 * Any other text becomes a string kept untrimmed, and text wrapped in quotes loses only the outer
 * pair, with no escape decoding. Numbers beyond the double range fail while underflow rounds to a
 * signed zero, and editText quotes any string that would otherwise read back as another kind.
 */
#include "core/scalar_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zendrel {
namespace {

// Only the payload field matching type is compared; the others keep their defaults.
struct EntryCase {
    const char* name;
    std::string text;
    ValueKind type;
    double number = 0;
    std::string string = {};
    bool boolean = false;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class ScalarEntryTable : public testing::TestWithParam<EntryCase> {};

TEST_P(ScalarEntryTable, ReadsTheTypedText)
{
    const EntryCase& c = GetParam();
    ScalarEntryResult r = parseScalarEntry(c.text);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.type, c.type);
    // Both the reported type and the stored scalar's kind must match the expected kind.
    EXPECT_EQ(r.value.kind, c.type);
    switch (c.type) {
    case ValueKind::Number:
        EXPECT_EQ(r.value.number, c.number);
        // signbit is checked separately because -0.0 == 0.0, so equality alone cannot tell
        // negative zero from zero.
        EXPECT_EQ(std::signbit(r.value.number), std::signbit(c.number));
        break;
    case ValueKind::String: EXPECT_EQ(r.value.string, c.string); break;
    case ValueKind::Boolean: EXPECT_EQ(r.value.boolean, c.boolean); break;
    // Null carries no payload to compare.
    default: break;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Entries, ScalarEntryTable, testing::Values(
    EntryCase{"quoted_digits_are_a_string", "\"42\"", ValueKind::String, 0, "42"},
    EntryCase{"decimal_point_zero", "42.0", ValueKind::Number, 42},
    EntryCase{"upper_case_TRUE_is_text", "TRUE", ValueKind::String, 0, "TRUE"},
    EntryCase{"spaced_true_is_boolean", " true ", ValueKind::Boolean, 0, "", true},
    EntryCase{"false", "false", ValueKind::Boolean, 0, "", false},
    EntryCase{"null", "\tnull\n", ValueKind::Null},
    EntryCase{"leading_zeros", "007", ValueKind::Number, 7},
    EntryCase{"negative_zero", "-0", ValueKind::Number, -0.0},
    EntryCase{"empty_text", "", ValueKind::String, 0, ""},
    EntryCase{"blank_text_kept_untrimmed", "   ", ValueKind::String, 0, "   "},
    EntryCase{"quoted_spaces_kept", "\"  a \"", ValueKind::String, 0, "  a "},
    EntryCase{"quotes_taken_literally", "\"a\\nb\"", ValueKind::String, 0, "a\\nb"},
    EntryCase{"lone_quote_is_text", "\"", ValueKind::String, 0, "\""},
    EntryCase{"upper_exponent", "1E3", ValueKind::Number, 1000},
    EntryCase{"signed_exponent", "2.5e-3", ValueKind::Number, 0.0025},
    EntryCase{"nearest_double", "0.1", ValueKind::Number, 0.1},
    EntryCase{"beyond_2_53", "9007199254740993", ValueKind::Number, 9007199254740992.0},
    EntryCase{"underflow_is_zero", "1e-400", ValueKind::Number, 0.0},
    EntryCase{"negative_underflow", "-0.000001e-400", ValueKind::Number, -0.0},
    EntryCase{"leading_plus_is_text", "+1", ValueKind::String, 0, "+1"},
    EntryCase{"bare_fraction_is_text", ".5", ValueKind::String, 0, ".5"},
    EntryCase{"trailing_point_is_text", "1.", ValueKind::String, 0, "1."},
    EntryCase{"NaN_is_text", "NaN", ValueKind::String, 0, "NaN"},
    EntryCase{"Infinity_is_text", "Infinity", ValueKind::String, 0, "Infinity"},
    EntryCase{"hex_is_text", "0x10", ValueKind::String, 0, "0x10"},
    EntryCase{"text_untrimmed", " hello ", ValueKind::String, 0, " hello "},
    EntryCase{"no_break_space_trimmed", "\xC2\xA0" "12\xE3\x80\x80", ValueKind::Number, 12},
    EntryCase{"non_ascii_digits_are_text", "\xD9\xA1", ValueKind::String, 0, "\xD9\xA1"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(ScalarEntry, NumberBeyondTheDoubleRangeFails)
{
    // Each text overflows a double: a huge positive and a huge negative exponent, a long run of
    // zeros after a 1, and a fraction whose scaled value 0.001e312 = 1e309 still overflows.
    for (const char* text : {"1e400", "-1e400", "1" "000000000000000000000000000000000000000000000000000000000000000000000000000000"
                                                "000000000000000000000000000000000000000000000000000000000000000000000000000000"
                                                "000000000000000000000000000000000000000000000000000000000000000000000000000000"
                                                "000000000000000000000000000000000000000000000000000000000000000000000000000000",
                             "0.001e312"}) {
        ScalarEntryResult r = parseScalarEntry(text);
        EXPECT_FALSE(r.ok) << text;
        EXPECT_EQ(r.error, "Number out of range") << text;
    }
    // The largest finite double is accepted, so the out-of-range bound lies just above it.
    EXPECT_TRUE(parseScalarEntry("1.7976931348623157e308").ok);
}

struct EditTextCase {
    const char* name;
    Scalar value;
    std::string text;
};

void PrintTo(const EditTextCase& c, std::ostream* os) { *os << c.name; }

class EditTextTable : public testing::TestWithParam<EditTextCase> {};

TEST_P(EditTextTable, StartsWithTextThatEntersTheSameValue)
{
    const EditTextCase& c = GetParam();
    EXPECT_EQ(editText(c.value), c.text);
    // The text must also parse back to a value that sameValue treats as equal. For example, the
    // string 123 is shown as "123" because bare 123 would read as a number.
    ScalarEntryResult back = parseScalarEntry(editText(c.value));
    ASSERT_TRUE(back.ok);
    EXPECT_TRUE(back.value.sameValue(c.value));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, EditTextTable, testing::Values(
    EditTextCase{"plain_string", Scalar::fromString("hello"), "hello"},
    EditTextCase{"digit_string_quoted", Scalar::fromString("123"), "\"123\""},
    EditTextCase{"word_true_quoted", Scalar::fromString("true"), "\"true\""},
    EditTextCase{"spaced_null_quoted", Scalar::fromString(" null "), "\" null \""},
    EditTextCase{"quoted_string_quoted_again", Scalar::fromString("\"a\""), "\"\"a\"\""},
    EditTextCase{"overflowing_digits_quoted", Scalar::fromString("1e400"), "\"1e400\""},
    EditTextCase{"empty_string", Scalar::fromString(""), ""},
    EditTextCase{"number", Scalar::fromNumber(1.5), "1.5"},
    EditTextCase{"big_number", Scalar::fromNumber(1e21), "1e+21"},
    EditTextCase{"boolean", Scalar::fromBool(false), "false"},
    EditTextCase{"null", Scalar::null(), "null"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
} // namespace zendrel
