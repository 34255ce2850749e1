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
    saveHooks.liveStateOf = [this](const DocumentTab& tab) -> TabState* {
        return &tab == m_shell.activeTab() ? &m_shell.live() : nullptr;
    };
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
    install();
}

void ShellEditing::install()
{
    ShellExtensions ext = m_shell.extensions();
    ext.save = [this] { m_saves->save(); };
    ext.saveAs = [this] { m_saves->saveAs(); };
    ext.closeOverlays = [this, previous = ext.closeOverlays] {
        m_editors->close();
        if (previous)
            previous();
    };
    ext.tabCreated = [this, previous = ext.tabCreated](int index) {
        attachGrid(m_shell.tab(index));
        if (previous)
            previous(index);
    };
    ext.tabClosing = [this, previous = ext.tabClosing](int index) {
        if (previous)
            previous(index);
        if (index == m_shell.activeIndex())
            m_editors->close(); // before the store and journal it edits go
        m_saves->forgetTab(&m_shell.tab(index));
    };
    m_shell.setExtensions(std::move(ext));
    for (int i = 0; i < m_shell.tabCount(); ++i)
        attachGrid(m_shell.tab(i));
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
    if (const auto& afterEdit = m_shell.extensions().afterEdit)
        afterEdit();
    m_shell.renderActiveView();
    m_shell.updateCommands();
}

} // namespace zendrel
