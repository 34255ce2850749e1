#pragma once
// Wires in-place editing and saving into the application shell: a double-click on a grid value
// cell opens the cell editor, Save and Save As run through a SaveController, and leaving or
// closing a tab ends what belongs to it.

#include "edit/cell_editor.h"
#include "edit/save_controller.h"
#include "shell/shell_feature.h"

#include <QObject>

namespace zendrel {

class ApplicationShell;

class ShellEditing : public QObject, public ShellFeature {
    Q_OBJECT
public:
    // Owned by `shell`; registers itself as one of its features.
    explicit ShellEditing(ApplicationShell& shell);
    ~ShellEditing() override;

    CellEditorHost& editors() { return *m_editors; }
    SaveController& saves() { return *m_saves; }
    // Connects the double-click of the grid view of `tab` (done for every tab the shell creates).
    void attachGrid(DocumentTab& tab);

    bool runCommand(ShellCommand command) override;
    void tabCreated(DocumentTab& tab) override;
    void tabClosing(DocumentTab& tab) override;
    void closeOverlays() override;

private:
    // After a commit that changed the document: the same refresh as after undo and redo.
    void refreshAfterEdit();

    ApplicationShell& m_shell;
    CellEditorHost* m_editors;
    SaveController* m_saves;
};

} // namespace zendrel
