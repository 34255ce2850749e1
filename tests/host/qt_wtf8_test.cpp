// Text between the engine's WTF-8 and QString: what the grid shows, the cell editor takes and
// the completion client sends.
#include "host/qt_wtf8.h"

#include <gtest/gtest.h>

using namespace zendrel;

TEST(QtWtf8, LoneSurrogatesSurviveBothWays)
{
    const std::string lone = "a\xED\xA0\x80z"; // U+D800 between two letters
    const QString text = toQString(lone);
    ASSERT_EQ(text.size(), 3);
    EXPECT_EQ(text.at(1).unicode(), 0xD800);
    EXPECT_EQ(toWtf8(text), lone);
}

TEST(QtWtf8, AsciiAccentsAndAstralCharactersRoundTrip)
{
    struct Case {
        std::string wtf8;
        QString qt;
    };
    const Case cases[] = {
        {"", QString()},
        {"plain ascii\n", QStringLiteral("plain ascii\n")},
        {"caf\xC3\xA9", QStringLiteral("caf\u00E9")},
        {"\xF0\x9F\x98\x80!", QString::fromUtf16(u"\U0001F600!")}, // a pair of units in Qt
        {"\xED\xB0\x80\xED\xA0\x80", QString::fromUtf16(u"\xDC00\xD800")}, // lone low, then lone high
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toQString(c.wtf8), c.qt) << c.wtf8;
        EXPECT_EQ(toWtf8(c.qt), c.wtf8) << c.wtf8;
    }
}
