#pragma once
// The colour theme: the stored choice ("zendrel-theme", migrated once from "qlx-theme") or the
// system's colour-scheme preference, and the one dark palette of the window's chrome.

#include <QString>

#include <optional>

class QSettings;

namespace zendrel {

enum class Theme { Light, Dark };

// Reads "zendrel-theme"; when missing, moves "qlx-theme" there first. Gives the stored text or
// nothing when there is none or the store cannot be read.
std::optional<QString> readStoredThemeText(QSettings& settings);

// The theme to start with: the stored text when it is "light" or "dark", else the system's.
Theme startupTheme(QSettings& settings);
Theme startupTheme(QSettings& settings, bool systemPrefersDark);

// Writes the theme under "zendrel-theme"; a store that cannot be written is left alone.
void storeTheme(QSettings& settings, Theme theme);

// True when the operating system prefers a dark colour scheme.
bool systemPrefersDark();

QString themeText(Theme theme);
Theme toggled(Theme theme);

// The glyph of the theme button: "☾" in the light theme, "☀" in the dark theme.
QString themeGlyph(Theme theme);

// The dark style sheet shared by the toolbar, tab strip, bars, dialogs, toasts and status bar.
QString chromeStyleSheet();

} // namespace zendrel
