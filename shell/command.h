#pragma once
// One command of the main window as a single record: where the application menu and the toolbar
// show it, its keys, when its toolbar button is enabled, and what it does. The shell keeps every
// command in one table (shell_command_table.h) and makes the menu, the toolbar buttons, the keys
// the window handles before the menu exists, and the enabling pass from it.

#include "host/application_menu.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <functional>

namespace zendrel {

struct Command {
    // Unique; the menu item's id for a command in the menu: a single lower-case word ("saveas").
    QString id;

    // Application menu: the submenu's title, the item's label and accelerator, a separator
    // before it, or one of the platform's standard items. No submenu: not in the menu.
    QString menu;
    QString menuText;
    QKeySequence keys;
    bool separatorBefore = false;
    MenuItem::Kind standard = MenuItem::Kind::Command;

    // Keys the window handles itself until the host has installed the menu (Ctrl or Cmd).
    QList<QKeySequence> windowKeys;

    // Toolbar: the group (named by its accessible name), label and tooltip. No group: no button.
    QString toolbarGroup;
    QString buttonText;
    QString tooltip;
    // A toggle shows `pressed`; while pressed, a click runs `untoggle` instead of `run`.
    bool toggle = false;
    // The widest label the button takes (`label`), so changing label moves nothing.
    QString widestText;

    // Behaviour. Unset: does nothing, always enabled, never pressed, the fixed label. Menu items
    // and keys are never disabled: `run` checks its own needs.
    std::function<void()> run;
    std::function<void()> untoggle;
    std::function<bool()> enabled;
    std::function<bool()> pressed;
    std::function<QString()> label;

    bool inMenu() const { return !menu.isEmpty(); }
    bool onToolbar() const { return !toolbarGroup.isEmpty(); }
};

} // namespace zendrel
