/*
 * Connects the shell's hooks to the main window and the command table, and returns a function that
 * sets the window title. Dropped paths are filtered before they reach the open hook. Queued paths
 * are taken on each pendingOpen signal and once more at the end. An empty list or a missing open
 * hook opens nothing.
 */
#include "host/connect_shell.h"

#include "host/command_table.h"
#include "host/main_window.h"
#include "host/pending_opens.h"

#include <QPointer>

#include <algorithm>

namespace zendrel {

bool isDroppablePath(const QString& path)
{
    if (isOpenablePath(path))
        return true;
    // lastIndexOf answers -1 when there is no separator, so mid(0) keeps the whole path.
    // "C:\logs\trace" gives "trace", which has no dot and is accepted.
    qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    QString last = path.mid(cut + 1);
    // A trailing separator leaves an empty last component, so the whole path is tested for a dot
    // instead.
    if (last.isEmpty())
        last = path;
    return !last.contains(u'.');
}

QStringList droppablePaths(const QStringList& paths)
{
    QStringList kept;
    for (const QString& path : paths) {
        if (isDroppablePath(path))
            kept.append(path);
    }
    return kept;
}

TitleSetter connectShell(const HostContext& context, const ShellHooks& hooks)
{
    MainWindow* window = context.window;
    CommandTable* commands = context.commands;
    auto openPaths = [run = hooks.openPaths](const QStringList& paths) {
        if (run && !paths.isEmpty())
            run(paths);
    };

    window->setDropHook([openPaths](const QStringList& paths) { openPaths(droppablePaths(paths)); });

    QObject::connect(commands, &CommandTable::pendingOpen, window,
                     [commands, openPaths] { openPaths(commands->take_pending_opens()); });

    window->installMenu(hooks.menu);

    // Closing is allowed when there is no dirty hook or the document is clean. When it is dirty,
    // closing is allowed if there is no confirm hook or the user confirms.
    window->setCloseGuard([isDirty = hooks.isDirty, confirmDiscard = hooks.confirmDiscard] {
        if (!isDirty || !isDirty())
            return true;
        return !confirmDiscard || confirmDiscard();
    });

    // Paths queued before anyone listened (the command line) and during the steps above.
    openPaths(commands->take_pending_opens());

    // QPointer makes the returned setter do nothing once the window is destroyed.
    QPointer<MainWindow> guarded(window);
    return [guarded](const QString& title) {
        if (guarded)
            guarded->setWindowTitle(title);
    };
}

} // namespace zendrel
