// The stored theme: migration from "qlx-theme", following the system, toggling.

#include "shell/theme.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zendrel;

namespace {

// Each key's state before startupTheme runs: an empty optional means that key is absent from the
// settings file.
struct Stored {
    std::optional<QString> zendrel;
    std::optional<QString> qlx;
};

} // namespace

TEST(Theme, StartupChoiceAndMigration)
{
    // zendrelAfter is what "zendrel-theme" must hold afterwards; empty means the key must still be
    // absent, so reading the theme never writes one on its own.
    struct Case {
        const char* name;
        Stored before;
        bool systemDark;
        Theme expected;
        std::optional<QString> zendrelAfter;
    };
    // A stored value wins whether or not it names a known theme, e.g. "blue" is kept as it is
    // while a dark system gives Dark; the old key is copied only when the new one is missing.
    const Case cases[] = {
        {"nothing stored follows a light system", {}, false, Theme::Light, std::nullopt},
        {"nothing stored follows a dark system", {}, true, Theme::Dark, std::nullopt},
        {"stored dark wins over a light system", {"dark", {}}, false, Theme::Dark, "dark"},
        {"stored light wins over a dark system", {"light", {}}, true, Theme::Light, "light"},
        {"old dark key migrates", {{}, "dark"}, false, Theme::Dark, "dark"},
        {"old key ignored when the new one exists", {"light", "dark"}, false, Theme::Light, "light"},
        {"unknown value follows the system", {"blue", {}}, true, Theme::Dark, "blue"},
        {"unknown old value migrates and follows the system", {{}, "sepia"}, false, Theme::Light, "sepia"},
    };
    for (const Case& c : cases) {
        // A fresh temporary directory per case keeps keys from one case out of the next.
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        if (c.before.zendrel)
            settings.setValue("zendrel-theme", *c.before.zendrel);
        if (c.before.qlx)
            settings.setValue("qlx-theme", *c.before.qlx);
        EXPECT_EQ(startupTheme(settings, c.systemDark), c.expected) << c.name;
        // Syncing and then opening a second QSettings on the same path checks what reached the
        // file, not only the first object's in-memory values.
        settings.sync();
        QSettings reread(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
        EXPECT_EQ(reread.contains("zendrel-theme"), c.zendrelAfter.has_value()) << c.name;
        if (c.zendrelAfter) {
            EXPECT_EQ(reread.value("zendrel-theme").toString(), *c.zendrelAfter) << c.name;
        }
        // The old key survives only when both keys were stored; when only the old one was stored,
        // the migration must remove it.
        const bool oldKeyStays = c.before.qlx && c.before.zendrel;
        EXPECT_EQ(reread.contains("qlx-theme"), oldKeyStays) << c.name;
    }
}

TEST(Theme, StoreWritesTheKeyAndGlyphsFollow)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("s.ini")), QSettings::IniFormat);
    // toggled(Light) is Dark, so the stored text must be "dark".
    storeTheme(settings, toggled(Theme::Light));
    EXPECT_EQ(settings.value("zendrel-theme").toString(), "dark");
    // The glyphs are compared by exact code point, and each theme has its own.
    EXPECT_EQ(themeGlyph(Theme::Light), QStringLiteral("\u263E"));
    EXPECT_EQ(themeGlyph(Theme::Dark), QStringLiteral("\u2600"));
}

TEST(Theme, UnavailableStoreFollowsTheSystemAndWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store"));
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the settings file should be
    // A QSettings on a path that is a directory can neither read a file there nor write one.
    QSettings settings(path, QSettings::IniFormat);
    // Nothing is readable, so each call follows the system flag alone: dark gives Dark, light
    // gives Light.
    EXPECT_EQ(startupTheme(settings, true), Theme::Dark);
    EXPECT_EQ(startupTheme(settings, false), Theme::Light);
    storeTheme(settings, Theme::Dark);
    settings.sync();
    // The path is still a directory after storing and syncing, so the failed write left nothing in
    // its place.
    EXPECT_TRUE(QFileInfo(path).isDir());
}
