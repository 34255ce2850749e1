// Patterns are ECMA-262 regular expressions in Unicode mode, searched unanchored, through PCRE2.

#include "analysis/validation/schema_regex.h"

#include <gtest/gtest.h>

using namespace zendrel;

namespace {

enum class Expect { Match, NoMatch, Invalid };

struct Row {
    const char* pattern;
    const char* subject;
    Expect expect;
};

const Row kRows[] = {
    {"b", "abc", Expect::Match},                          // unanchored
    {"^abc$", "abc\n", Expect::NoMatch},                  // $ is the end, not a final line break
    {"^a.c$", "a\nc", Expect::NoMatch},                   // . stops at line terminators
    {"^a.c$", "a\xe2\x80\xa8" "c", Expect::NoMatch},      // U+2028 too
    {"^a.c$", "a\xf0\x9f\x98\x80" "c", Expect::Match},    // one code point, not two halves
    {"^[^]$", "\n", Expect::Match},
    {"[]", "anything", Expect::NoMatch},
    {"^\\w+$", "caf\xc3\xa9", Expect::NoMatch},            // \w is ASCII
    {"^\\d$", "\xd9\xa3", Expect::NoMatch},                 // ARABIC-INDIC THREE is no \d
    {"^\\s$", "\xef\xbb\xbf", Expect::Match},               // U+FEFF is white space
    {"^[^\\S]$", "\xc2\xa0", Expect::Match},                // so is U+00A0, also in a negated class
    {"^[\\D]$", "\xd9\xa3", Expect::Match},
    {"\\bcat\\b", "a cat.", Expect::Match},
    {"\\bcat\\b", "\xc3\xa9" "cat", Expect::Match},         // é is not a word character
    {"^\\u{1F600}$", "\xf0\x9f\x98\x80", Expect::Match},
    {"^\\uD83D\\uDE00$", "\xf0\x9f\x98\x80", Expect::Match},
    {"^\\p{Lu}\\p{Script=Greek}$", "A\xce\xb1", Expect::Match},
    {"^\\p{General_Category=Decimal_Number}$", "\xd9\xa3", Expect::Match},
    {"(?<year>\\d{4})-\\k<year>", "2020-2020", Expect::Match},
    {"\\1(a)", "a", Expect::Match},                         // a reference before its group matches empty
    {"^\\cJ$", "\n", Expect::Match},
    {"(?i)abc", "abc", Expect::Invalid},
    {"(?P<name>x)", "x", Expect::Invalid},
    {"\\a", "a", Expect::Invalid},
    {"a{2,1}", "aa", Expect::Invalid},
    {"x{", "x{", Expect::Invalid},
    {"(?=a)*", "a", Expect::Invalid},
    {"[z-a]", "a", Expect::Invalid},
    {"(a", "a", Expect::Invalid},
    {"\\2(a)", "a", Expect::Invalid},
    {"(?<n>a)(?<n>b)", "ab", Expect::Invalid},
    {"\\p{NoSuchProperty}", "a", Expect::Invalid},
};

TEST(SchemaRegex, EcmaScriptMeaningThroughPcre2)
{
    RegexMatcher matcher;
    for (const Row& row : kRows) {
        auto regex = SchemaRegex::compile(row.pattern);
        if (row.expect == Expect::Invalid) {
            EXPECT_FALSE(regex.ok()) << row.pattern;
            continue;
        }
        ASSERT_TRUE(regex.ok()) << row.pattern << ": " << regex.error();
        auto outcome = matcher.search(*regex.value(), row.subject);
        EXPECT_EQ(outcome, row.expect == Expect::Match ? RegexMatcher::Outcome::Match : RegexMatcher::Outcome::NoMatch)
            << row.pattern << " on " << row.subject;
    }
}

TEST(SchemaRegex, VariableLookbehindIsValidSyntaxButNotCompiled)
{
    EXPECT_TRUE(isEcmaRegex("(?<=a+)b"));
    auto regex = SchemaRegex::compile("(?<=a+)b");
    ASSERT_FALSE(regex.ok());
    EXPECT_NE(regex.error().find("lookbehind"), std::string::npos) << regex.error();
}

TEST(SchemaRegex, LoneSurrogatesInTheSubjectMatchNothing)
{
    RegexMatcher matcher;
    auto any = SchemaRegex::compile("^.*$");
    ASSERT_TRUE(any.ok());
    EXPECT_EQ(matcher.search(*any.value(), "ok"), RegexMatcher::Outcome::Match);
    // WTF-8 of U+D800: searched, never matched as a character.
    EXPECT_EQ(matcher.search(*any.value(), "a\xed\xa0\x80"), RegexMatcher::Outcome::NoMatch);
}

TEST(SchemaRegex, BacktrackingIsBounded)
{
    RegexMatcher matcher;
    auto regex = SchemaRegex::compile("^(a+)+$");
    ASSERT_TRUE(regex.ok());
    EXPECT_EQ(matcher.search(*regex.value(), std::string(64, 'a') + "!"), RegexMatcher::Outcome::TooCostly);
}

} // namespace
