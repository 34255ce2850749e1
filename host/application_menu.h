#pragma once
// The application menu as the interface describes it: submenus of command items, separators and
// the platform's standard edit items. The host installs it as the window's menu.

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

} // namespace zendrel
