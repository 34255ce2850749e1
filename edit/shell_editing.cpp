/*
 * Builds a cell editor host and a save controller whose hooks forward toasts, questions, command
 * updates and refreshes to the shell services, then binds the save and saveas commands to the
 * controller and registers itself as a shell feature. Each tab's scroll-area views get an
 * editValue hook that opens the editor over that tab's own store and journal. Closing a tab or the
 * overlays closes the open editor, and a closing tab is forgotten by the controller.
 */
#include "edit/shell_editing.h"

#include "shell/shell_commands_table.h"
#include "shell/shell_services.h"
#include "shell/tab_manager.h"

#include <QAbstractScrollArea>

namespace zendrel {

ShellEditing::ShellEditing(ShellServices& shell, QObject* parent)
    : QObject(parent)
    , m_shell(shell)
{
    CellEditorHost::Hooks editHooks;
    editHooks.infoToast = [this](const QString& text) { m_shell.showToast(text, ToastKind::Info); };
    editHooks.afterEdit = [this] { refreshAfterEdit(); };
    m_editors = new CellEditorHost(std::move(editHooks), this);

    SaveHooks saveHooks;
    saveHooks.activeTab = [this] { return m_shell.activeTab(); };
    saveHooks.toast = [this](const QString& text, ToastKind kind) { m_shell.showToast(text, kind); };
    // The shell's answer also passes the tab; only the yes or no goes on to the controller's
    // callback.
    saveHooks.ask = [this](DocumentTab& tab, const Question& question, std::function<void(bool)> answered) {
        m_shell.askAboutTab(tab.id, question, [answered = std::move(answered)](DocumentTab&, bool yes) {
            answered(yes);
        });
    };
    saveHooks.updateCommands = [this] { m_shell.updateCommands(); };
    // A save may change the file name, so every view of the committed tab is given the new one.
    saveHooks.committed = [](DocumentTab& tab) {
        for (const auto& [mode, view] : tab.views)
            view->setFileName(tab.fileName);
    };
    m_saves = new SaveController(shell.gateway(), std::move(saveHooks), this);
    if (Command* save = m_shell.commands().find(QStringLiteral("save")))
        save->run = [this] { m_saves->save(); };
    if (Command* saveAs = m_shell.commands().find(QStringLiteral("saveas")))
        saveAs->run = [this] { m_saves->saveAs(); };
    m_shell.addFeature(*this);
    for (const auto& tab : m_shell.tabs())
        attachViews(*tab);
}

ShellEditing::~ShellEditing()
{
    // Clears the command bindings so they no longer call into the controller this object owns.
    for (const char* id : {"save", "saveas"})
        if (Command* command = m_shell.commands().find(QString::fromLatin1(id)))
            command->run = nullptr;
    m_shell.removeFeature(*this);
}

void ShellEditing::tabCreated(DocumentTab& tab)
{
    attachViews(tab);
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

void ShellEditing::attachViews(DocumentTab& tab)
{
    // A tab without a store or journal gets no hook, so its views open no editor.
    if (!tab.store || !tab.journal)
        return;
    DocumentTab* owner = &tab;
    for (const auto& [mode, view] : tab.views) {
        auto* area = qobject_cast<QAbstractScrollArea*>(view->widget());
        // The editor is placed in a scroll area's viewport, so views with any other widget are
        // skipped.
        if (!area)
            continue;
        view->hooks.editValue = [this, area, owner](const Path& path, const QRect& cellRect) {
            // The palette is chosen at each open, so a theme change made after attaching takes
            // effect.
            const ViewPalette& palette = m_shell.theme() == Theme::Dark ? ViewPalette::dark() : ViewPalette::light();
            m_editors->open(area, cellRect, path, *owner->store, *owner->journal, palette);
        };
    }
}

void ShellEditing::refreshAfterEdit()
{
    m_shell.notifyAfterEdit();
    m_shell.renderActiveView();
    m_shell.updateCommands();
}

} // namespace zendrel
