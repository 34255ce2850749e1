#pragma once
// The application menu as the interface describes it, and the standard menu built from the
// shell's hooks.

#include "host/shell_hooks.h"

#include <QKeySequence>
#include <QString>

#include <functional>
#include <vector>

namespace zendrel {

struct MenuItem {
    enum class Kind { Command, Separator, Cut, Copy, Paste, SelectAll };
    Kind kind = Kind::Command;
    QString id;                // command items: a single lower-case word ("saveas")
    QString text;              // command items: the label
    QKeySequence accelerator;  // command items: may be empty
    std::function<void()> action;

    static MenuItem command(QString id, QString text, QKeySequence accelerator, std::function<void()> action);
    static MenuItem predefined(Kind kind);
};

struct Submenu {
    QString text;
    std::vector<MenuItem> items;
};

using MenuDescription = std::vector<Submenu>;

// The menu "Zendrel", "File", "Edit", "View", "Help" whose items run `hooks`; Quit runs `quit`.
MenuDescription applicationMenu(const ShellHooks& hooks, std::function<void()> quit);

} // namespace zendrel
