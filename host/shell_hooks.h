#pragma once
// The operations the interface hands to the host when it connects, and the title setter the
// host gives back.

#include <QString>
#include <QStringList>

#include <functional>

namespace zendrel {

// Every hook runs on the GUI thread. Unset hooks are treated as doing nothing (isDirty as
// false, confirmDiscard as true).
struct ShellHooks {
    std::function<void(const QStringList& paths)> openPaths;
    std::function<void()> pickAndOpen;
    std::function<void()> save;
    std::function<void()> saveAs;
    std::function<void()> undo;
    std::function<void()> redo;
    std::function<void()> find;
    std::function<void()> structuralQuery;
    std::function<void()> expandAll;
    std::function<void()> about;
    std::function<void()> help;
    std::function<void()> closeTab;
    std::function<void()> nextTab;
    std::function<void()> previousTab;
    // True while any tab has unsaved edits.
    std::function<bool()> isDirty;
    // Asks the user whether to discard unsaved edits; true discards.
    std::function<bool()> confirmDiscard;
};

// Sets the main window's title.
using TitleSetter = std::function<void(const QString& title)>;

} // namespace zendrel
