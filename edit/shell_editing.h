#pragma once
// Wires in-place editing and saving into the application shell: a double-click on a grid value
// cell opens the cell editor, Save and Save As run through a SaveController, and leaving or
// closing a tab ends what belongs to it. Extensions installed before are kept and chained.

#include "edit/cell_editor.h"
#include "edit/save_controller.h"

#include <QObject>

namespace zendrel {

class ApplicationShell;

class ShellEditing : public QObject {
    Q_OBJECT
public:
    // Owned by `shell`; installs itself into the shell's extensions.
    explicit ShellEditing(ApplicationShell& shell);

    CellEditorHost& editors() { return *m_editors; }
    SaveController& saves() { return *m_saves; }
    // Connects the double-click of the grid view of `tab` (done for every tab the shell creates).
    void attachGrid(DocumentTab& tab);

private:
    void install();
    // After a commit that changed the document: the same refresh as after undo and redo.
    void refreshAfterEdit();

    ApplicationShell& m_shell;
    CellEditorHost* m_editors;
    SaveController* m_saves;
};

} // namespace zendrel
