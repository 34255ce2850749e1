/*
 * Reads and writes the colour theme choice in a QSettings store, and works out the system's
 * preference when nothing usable is stored. startupTheme gets the stored text through
 * readStoredThemeText, which first moves a value found only under kOldThemeKey to kThemeKey, and
 * falls back to systemPrefersDark. storeTheme writes the text that themeText gives, so only
 * "light" or "dark" is written, and startupTheme recognises both. The other functions give a
 * Theme's opposite, the glyph of its button, and the single style sheet of the window chrome.
 */
#include "shell/theme.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSettings>
#include <QStyleHints>

namespace zendrel {

namespace {

const QString kThemeKey = QStringLiteral("zendrel-theme");
const QString kOldThemeKey = QStringLiteral("qlx-theme");

// A store with an access error reads as empty and is never written.
bool readable(const QSettings& settings)
{
    return settings.status() != QSettings::AccessError;
}

} // namespace

std::optional<QString> readStoredThemeText(QSettings& settings)
{
    if (!readable(settings))
        return std::nullopt;
    if (settings.contains(kThemeKey))
        return settings.value(kThemeKey).toString();
    if (!settings.contains(kOldThemeKey))
        return std::nullopt;
    // The value is copied to kThemeKey, the old key is removed and the store is synced, so later
    // calls take the branch above.
    const QString old = settings.value(kOldThemeKey).toString();
    settings.setValue(kThemeKey, old);
    settings.remove(kOldThemeKey);
    settings.sync();
    return old;
}

Theme startupTheme(QSettings& settings, bool systemPrefersDark)
{
    const std::optional<QString> stored = readStoredThemeText(settings);
    // An empty optional is unequal to both strings, and the match is exact, so a stored "Dark" or
    // "" falls through to the system preference.
    if (stored == QLatin1String("light"))
        return Theme::Light;
    if (stored == QLatin1String("dark"))
        return Theme::Dark;
    return systemPrefersDark ? Theme::Dark : Theme::Light;
}

Theme startupTheme(QSettings& settings)
{
    return startupTheme(settings, systemPrefersDark());
}

void storeTheme(QSettings& settings, Theme theme)
{
    if (!readable(settings) || !settings.isWritable())
        return;
    settings.setValue(kThemeKey, themeText(theme));
    settings.sync();
}

bool systemPrefersDark()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    const Qt::ColorScheme scheme = QGuiApplication::styleHints()->colorScheme();
    // Unknown means the platform gives no answer, so the checks below decide.
    if (scheme != Qt::ColorScheme::Unknown)
        return scheme == Qt::ColorScheme::Dark;
#endif
#ifdef Q_OS_WIN
    // Before Qt 6.5 the platform palette does not follow the Windows app mode; ask the registry.
    const QSettings personalize(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    // AppsUseLightTheme 0 means apps should be dark; when the value is missing, the palette
    // decides.
    if (personalize.contains(QStringLiteral("AppsUseLightTheme")))
        return personalize.value(QStringLiteral("AppsUseLightTheme")).toInt() == 0;
#endif
    // Fall back to the platform palette: a dark window colour means a dark scheme.
    const QPalette palette = QGuiApplication::palette();
    // Example: a window lightness of 30 with text at 220 gives true, and the usual light palette
    // gives false.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

QString themeText(Theme theme)
{
    return theme == Theme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

Theme toggled(Theme theme)
{
    return theme == Theme::Dark ? Theme::Light : Theme::Dark;
}

QString themeGlyph(Theme theme)
{
    // The glyph shows the theme a click switches to: the sun in the dark theme, the moon in the
    // light one.
    return theme == Theme::Dark ? QStringLiteral("\u2600") : QStringLiteral("\u263E");
}

QString chromeStyleSheet()
{
    return QStringLiteral(R"(
QWidget#chrome, QWidget[chrome="true"] { background: #1f2023; color: #dcdee2; }
QLabel { color: #dcdee2; background: transparent; }
QLabel[muted="true"] { color: #8b8f97; }
QToolButton, QPushButton {
    color: #dcdee2; background: #2b2d31; border: 1px solid #3a3d43; border-radius: 4px;
    padding: 3px 7px; min-height: 18px;
}
QToolButton:hover, QPushButton:hover { background: #34373c; }
QToolButton:pressed, QPushButton:pressed, QToolButton:checked { background: #2f4f86; border-color: #4a78c9; color: #ffffff; }
QToolButton:disabled, QPushButton:disabled { color: #5d6169; background: #25272a; border-color: #2e3034; }
QPushButton[primary="true"] { background: #3a6fd8; border-color: #5085ea; color: #ffffff; }
QPushButton[primary="true"]:hover { background: #4479e0; }
QPushButton[destructive="true"] { background: #c23b36; border-color: #e0605a; color: #ffffff; }
QPushButton[destructive="true"]:hover { background: #d2463f; }
QPushButton:focus { outline: none; border: 1px solid #8fb3ff; }
QToolTip { color: #dcdee2; background: #2b2d31; border: 1px solid #3a3d43; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar::handle:vertical { background: #4a4d53; border-radius: 4px; min-height: 30px; }
QScrollBar::handle:vertical:hover { background: #5d6168; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
)");
}

} // namespace zendrel
