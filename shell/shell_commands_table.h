#pragma once
// The table of the main window's commands (command.h): the application menu, the toolbar
// buttons, the keys the window handles before the menu exists and the enabling pass are all made
// from it. The shell fills it with the commands of the application; features bind the commands
// that are theirs (Save, Validate, Explain) or add their own.

#include "shell/command.h"

#include <vector>

class QKeyEvent;

namespace zendrel {

class ShellCommands {
public:
    // Appends a command; it shows after the commands already in its submenu and toolbar group.
    Command& add(Command command);
    // The command with this id, or null.
    Command* find(const QString& id);
    const Command* find(const QString& id) const;
    const std::vector<Command>& all() const { return m_commands; }

    // The application menu: submenus in the order the table first names them, items in table
    // order. Every item runs its command's current action.
    MenuDescription menu() const;
    // The command whose window keys match this key press (Ctrl and Cmd alike; letter case
    // ignored), or null.
    const Command* forWindowKey(const QKeyEvent& event) const;

private:
    std::vector<Command> m_commands;
};

} // namespace zendrel
