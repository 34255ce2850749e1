#include "edit/shell_editing.h"

#include "shell/application_shell.h"
#include "views/grid_view.h"

namespace zendrel {

ShellEditing::ShellEditing(ApplicationShell& shell)
    : QObject(&shell)
    , m_shell(shell)
{
    CellEditorHost::Hooks editHooks;
    editHooks.infoToast = [this](const QString& text) { m_shell.showToast(text, ToastKind::Info); };
    editHooks.afterEdit = [this] { refreshAfterEdit(); };
    m_editors = new CellEditorHost(std::move(editHooks), this);

    SaveHooks saveHooks;
    saveHooks.activeTab = [this] { return m_shell.activeTab(); };
    saveHooks.toast = [this](const QString& text, ToastKind kind) { m_shell.showToast(text, kind); };
    saveHooks.ask = [this](DocumentTab& tab, const Question& question, std::function<void(bool)> answered) {
        m_shell.askAboutTab(tab.id, question, [answered = std::move(answered)](DocumentTab&, bool yes) {
            answered(yes);
        });
    };
    saveHooks.updateCommands = [this] { m_shell.updateCommands(); };
    saveHooks.committed = [](DocumentTab& tab) {
        if (auto* grid = qobject_cast<GridView*>(tab.gridView.data()))
            grid->setFileName(tab.fileName);
    };
    m_saves = new SaveController(shell.gateway(), std::move(saveHooks), this);
    m_shell.addFeature(*this);
    for (const auto& tab : m_shell.tabs())
        attachGrid(*tab);
}

ShellEditing::~ShellEditing()
{
    m_shell.removeFeature(*this);
}

bool ShellEditing::runCommand(ShellCommand command)
{
    switch (command) {
    case ShellCommand::Save: m_saves->save(); return true;
    case ShellCommand::SaveAs: m_saves->saveAs(); return true;
    default: return false;
    }
}

void ShellEditing::tabCreated(DocumentTab& tab)
{
    attachGrid(tab);
}

void ShellEditing::tabClosing(DocumentTab& tab)
{
    if (&tab == m_shell.activeTab())
        m_editors->close(); // before the store and journal it edits go
    m_saves->forgetTab(&tab);
}

void ShellEditing::closeOverlays()
{
    m_editors->close();
}

void ShellEditing::attachGrid(DocumentTab& tab)
{
    auto* grid = qobject_cast<GridView*>(tab.gridView.data());
    if (!grid || !tab.store || !tab.journal)
        return;
    DocumentTab* owner = &tab;
    grid->editCell = [this, grid, owner](const Path& path, const QRect& cellRect) {
        const ViewPalette& palette = m_shell.theme() == Theme::Dark ? ViewPalette::dark() : ViewPalette::light();
        m_editors->open(grid, cellRect, path, *owner->store, *owner->journal, palette);
    };
}

void ShellEditing::refreshAfterEdit()
{
    m_shell.notifyAfterEdit();
    m_shell.renderActiveView();
    m_shell.updateCommands();
}

} // namespace zendrel
