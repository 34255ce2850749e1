/*
 * Wires the application together. Each view mode gets a factory that builds its widget for a tab,
 * and the features are created as children of the shell. Only then is the shell connected to the
 * host.
 */
#include "app/application.h"

#include "menu/context_menu_feature.h"
#include "app/pending_view.h"
#include "edit/shell_editing.h"
#include "bars/query_bar.h"
#include "bars/search_bar.h"
#include "shell/application_shell.h"
#include "views/grid_model.h"
#include "views/grid_view.h"
#include "views/tree_view.h"

#include <QSettings>

namespace zendrel {

namespace {

ViewFactory gridFactory()
{
    return {ViewMode::Grid, [](DocumentTab& tab) -> DocumentView* {
                // A tab opens with the grid expanded within its budget.
                budgetedExpansion(*tab.store, tab.store->root(), tab.grid.view);
                // The view is created after the expansion, so setDocument reads a grid state that
                // is already expanded.
                auto* grid = new GridView;
                grid->setObjectName(QStringLiteral("gridView"));
                grid->setFileName(tab.fileName);
                grid->setDocument(tab.store.get(), &tab.grid, &tab.status);
                return grid;
            }};
}

ViewFactory treeFactory()
{
    return {ViewMode::Tree, [](DocumentTab& tab) -> DocumentView* {
                // The tree opens with its root collapsed: its View state starts empty.
                auto* tree = new TreeView;
                tree->setObjectName(QStringLiteral("treeView"));
                tree->setFileName(tab.fileName);
                tree->setDocument(tab.store.get(), &tab.treeState, &tab.status);
                return tree;
            }};
}

ViewFactory pendingFactory(ViewMode mode, const QString& name, bool expands, bool findsMatches)
{
    // The name and the flags are captured by value, since the factory outlives this call; the tab
    // is not used.
    return {mode, [name, expands, findsMatches](DocumentTab&) -> DocumentView* {
                return new PendingView(name, expands, findsMatches);
            }};
}

} // namespace

void registerViews(ApplicationShell& shell)
{
    shell.addView(gridFactory());
    shell.addView(treeFactory());
    // The flat mode is a placeholder page that reports it does not expand but does find matches.
    shell.addView(pendingFactory(ViewMode::Flat, QStringLiteral("flat"), false, true));
}

void installFeatures(ApplicationShell& shell)
{
    // Each feature takes the shell as its QObject parent, so the shell deletes them; nothing here
    // keeps the pointers.
    new ShellEditing(shell, &shell);
    new SearchBar(shell, &shell);
    new QueryBar(shell, &shell);
    new ContextMenuFeature(shell, &shell);
}

void installApplication(ApplicationShell& shell)
{
    registerViews(shell);
    installFeatures(shell);
}

std::unique_ptr<QObject> createApplication(const HostContext& context)
{
    auto shell = std::make_unique<ApplicationShell>(context);
    installApplication(*shell);
    shell->connectToHost();
    return shell;
}

} // namespace zendrel
