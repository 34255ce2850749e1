// The shell's pure rules: which tab becomes active, title, confirmation and count texts.

#include "shell/document_tab.h"
#include "shell/shell_texts.h"

#include <gtest/gtest.h>

using namespace zendrel;

TEST(ActiveAfterClose, FollowsTheClosedAndActivePositions)
{
    // Each case gives the tab count, the active index and the closed index; the expected value is
    // an index into the list as it stands after the close, and nullopt means no tab is left to
    // activate.
    struct Case {
        const char* name;
        int count, active, closed;
        std::optional<int> expected;
    };
    // Closing a tab before the active one shifts the active one down: with three tabs, the last
    // active and the first closed, the same document is now at index 1.
    const Case cases[] = {
        {"only tab", 1, 0, 0, std::nullopt},
        {"last of three while active", 3, 2, 2, 1},
        {"first of three while last active", 3, 2, 0, 1},
        {"active first: the next moves in", 3, 0, 0, 0},
        {"middle active, close it", 3, 1, 1, 1},
        {"after the active one", 3, 0, 2, 0},
        {"two tabs, close active last", 2, 1, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(activeAfterClose(c.count, c.active, c.closed), c.expected) << c.name;
}

TEST(TabCycling, WrapsAndNeedsTwoTabs)
{
    // Cycling wraps: after the last of three comes index 0, and before index 0 comes index 2.
    EXPECT_EQ(nextTabIndex(3, 2), 0);
    EXPECT_EQ(previousTabIndex(3, 0), 2);
    // With one tab, or none and no active index, there is nothing to step to, so the result is
    // nullopt.
    EXPECT_EQ(nextTabIndex(1, 0), std::nullopt);
    EXPECT_EQ(previousTabIndex(0, -1), std::nullopt);
}

TEST(TitleText, MarksDirtyAndFallsBackToTheName)
{
    // With no file name the title falls back to the application name; a dirty tab gets a filled
    // circle and a space before its name.
    EXPECT_EQ(titleText(std::nullopt, false), "Zendrel");
    EXPECT_EQ(titleText(QStringLiteral("a.json"), false), "a.json");
    EXPECT_EQ(titleText(QStringLiteral("a.json"), true), QStringLiteral("\u25CF a.json"));
}

TEST(OversizeText, RoundsHalvesUpward)
{
    // 52428801 bytes is one byte over 50 MB and rounds to 50; 1048576 + 524288 is exactly 1.5 MB
    // and rounds up to 2, while one byte less rounds down to 1.
    EXPECT_EQ(sizeInMegabytes(52428801), 50u);
    EXPECT_EQ(sizeInMegabytes(60ull * 1048576), 60u);
    EXPECT_EQ(sizeInMegabytes(1048576 + 524288), 2u);
    EXPECT_EQ(sizeInMegabytes(1048576 + 524287), 1u);
    // The %1 in the file name stays as it is in the text, so the name is never treated as a format
    // pattern.
    EXPECT_EQ(oversizeText(QStringLiteral("big %1.json"), 60ull * 1048576),
              "big %1.json is 60 MB. Files this large can use several GB of memory and may be slow.");
}

TEST(DiscardText, OneAndSeveral)
{
    EXPECT_EQ(discardOneText(QStringLiteral("a.json")), "a.json has unsaved edits.");
    EXPECT_EQ(discardManyText({"a.json", "b.json"}), QStringLiteral("2 files have unsaved changes.\n\u2022 a.json\n\u2022 b.json"));
    // Five are named; the rest are counted. An unnamed tab reads "untitled".
    EXPECT_EQ(discardManyText({"1.json", "", "3.json", "4.json", "5.json", "6.json", "7.json", "8.json"}),
              QStringLiteral("8 files have unsaved changes.\n\u2022 1.json\n\u2022 untitled\n\u2022 3.json\n"
                             "\u2022 4.json\n\u2022 5.json\nand 3 more"));
}

TEST(MatchCountText, SearchBeforeQueryWithGroupingAndCaps)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const MatchSummary many{12345, false};
    const MatchSummary capped{10000, true};
    // When both a search and a query summary exist, the search one is shown; a capped search adds
    // only "+", a capped query also adds "(capped)", and neither gives an empty text.
    EXPECT_EQ(matchCountText(many, capped, en), "12,345 matches");
    EXPECT_EQ(matchCountText(capped, std::nullopt, en), "10,000+ matches");
    EXPECT_EQ(matchCountText(std::nullopt, many, en), "query: 12,345 matches");
    EXPECT_EQ(matchCountText(std::nullopt, capped, en), "query: 10,000+ matches (capped)");
    EXPECT_EQ(matchCountText(std::nullopt, std::nullopt, en), "");
}
