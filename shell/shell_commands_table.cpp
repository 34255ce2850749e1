/*
 * Holds the commands in a vector in insertion order and derives both the menu and the window-key
 * lookup from it. Lookups are linear scans that return the first match, so with a duplicate id the
 * earlier command wins. Pointers and references from add or find point into the vector, so a later
 * add that reallocates invalidates them. Menu items capture the table and an id rather than an
 * action, so the table must outlive the menu it built.
 */
#include "shell/shell_commands_table.h"

#include <QKeyEvent>

#include <algorithm>
#include <memory>

namespace zendrel {

Command& ShellCommands::add(Command command)
{
    m_commands.push_back(std::move(command));
    return m_commands.back();
}

Command* ShellCommands::find(const QString& id)
{
    auto it = std::find_if(m_commands.begin(), m_commands.end(), [&](const Command& c) { return c.id == id; });
    return it == m_commands.end() ? nullptr : &*it;
}

const Command* ShellCommands::find(const QString& id) const
{
    return const_cast<ShellCommands*>(this)->find(id);
}

MenuDescription ShellCommands::menu() const
{
    MenuDescription menus;
    for (const Command& command : m_commands) {
        if (!command.inMenu())
            continue;
        auto submenu = std::find_if(menus.begin(), menus.end(), [&](const Submenu& s) { return s.text == command.menu; });
        if (submenu == menus.end())
            submenu = menus.insert(menus.end(), Submenu{command.menu, {}});
        // The separator goes before the item even for predefined kinds, and may be the first entry
        // of a new submenu.
        if (command.separatorBefore)
            submenu->items.push_back(MenuItem::predefined(MenuItem::Kind::Separator));
        // A predefined kind is added from the kind alone, and the command's text, keys and action
        // are not used.
        if (command.standard != MenuItem::Kind::Command) {
            submenu->items.push_back(MenuItem::predefined(command.standard));
            continue;
        }
        // The item looks its command up when chosen: a feature may bind the action later.
        const ShellCommands* table = this;
        submenu->items.push_back(MenuItem::command(command.id, command.menuText, command.keys, [table, id = command.id] {
            if (const Command* c = table->find(id); c && c->run)
                c->run();
        }));
    }
    return menus;
}

const Command* ShellCommands::forWindowKey(const QKeyEvent& event) const
{
    // Alt and all other modifiers are dropped, and without Ctrl or Meta nothing matches. For
    // example, Meta+Shift+Z becomes Ctrl+Shift+Z before the comparison.
    Qt::KeyboardModifiers mods = event.modifiers() & (Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier);
    if (!(mods & (Qt::ControlModifier | Qt::MetaModifier)))
        return nullptr;
    // Cmd counts as Ctrl; key codes of letters are upper case whatever was typed.
    mods = (mods & Qt::ShiftModifier) | Qt::ControlModifier;
    const QKeyCombination pressed(mods, Qt::Key(event.key()));
    // Only single-chord sequences can match, and the first command in table order wins.
    for (const Command& command : m_commands)
        for (const QKeySequence& keys : command.windowKeys)
            if (keys.count() == 1 && keys[0] == pressed)
                return &command;
    return nullptr;
}

} // namespace zendrel
