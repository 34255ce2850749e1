#include "app/application.h"

#include "menu/context_menu_feature.h"
#include "app/pending_view.h"
#include "edit/shell_editing.h"
#include "shell/application_shell.h"
#include "views/grid_model.h"
#include "views/grid_view.h"

#include <QSettings>

namespace zendrel {

namespace {

ViewFactory gridFactory()
{
    return {ViewMode::Grid, [](DocumentTab& tab) -> DocumentView* {
                // A tab opens with the grid expanded within its budget.
                budgetedExpansion(*tab.store, tab.store->root(), tab.grid.view);
                auto* grid = new GridView;
                grid->setObjectName(QStringLiteral("gridView"));
                grid->setFileName(tab.fileName);
                grid->setDocument(tab.store.get(), &tab.grid, &tab.status);
                return grid;
            }};
}

ViewFactory pendingFactory(ViewMode mode, const QString& name, bool expands, bool findsMatches)
{
    return {mode, [name, expands, findsMatches](DocumentTab&) -> DocumentView* {
                return new PendingView(name, expands, findsMatches);
            }};
}

} // namespace

void registerViews(ApplicationShell& shell)
{
    shell.addView(gridFactory());
    shell.addView({ViewMode::Tree, [](DocumentTab& tab) -> DocumentView* {
                       return new PendingTreeView(*tab.store, tab.treeState, tab.status);
                   }});
    shell.addView(pendingFactory(ViewMode::Flat, QStringLiteral("flat"), false, true));
}

void installFeatures(ApplicationShell& shell)
{
    new ShellEditing(shell, &shell);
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
