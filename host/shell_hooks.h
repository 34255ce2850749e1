#pragma once
// What the interface hands to the host when it connects (the operations the host calls and the
// application menu it installs), and the title setter the host gives back.

#include "host/application_menu.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace zendrel {

// Every hook runs on the GUI thread. Unset hooks are treated as doing nothing (isDirty as
// false, confirmDiscard as true).
struct ShellHooks {
    std::function<void(const QStringList& paths)> openPaths;
    // True while any tab has unsaved edits.
    std::function<bool()> isDirty;
    // Asks the user whether to discard unsaved edits; true discards.
    std::function<bool()> confirmDiscard;
    // The application menu the host installs; its items run the interface's commands.
    MenuDescription menu;
};

// Sets the main window's title.
using TitleSetter = std::function<void(const QString& title)>;

} // namespace zendrel
