#pragma once
// Wires in-place editing and saving into the application shell: a double-click on an editable
// value of any view opens the cell editor, Save and Save As run through a SaveController, and
// leaving or closing a tab ends what belongs to it.

#include "edit/cell_editor.h"
#include "edit/save_controller.h"
#include "shell/shell_feature.h"

#include <QObject>

namespace zendrel {

class DocumentView;
class ShellServices;

class ShellEditing : public QObject, public ShellFeature {
    Q_OBJECT
public:
    // Registers itself as one of the shell's features and binds the Save and Save As commands;
    // `parent` owns it.
    ShellEditing(ShellServices& shell, QObject* parent);
    ~ShellEditing() override;

    CellEditorHost& editors() { return *m_editors; }
    SaveController& saves() { return *m_saves; }
    // Connects the value editing of the views of `tab` (done for every tab the shell creates).
    void attachViews(DocumentTab& tab);

    void tabCreated(DocumentTab& tab) override;
    void tabClosing(DocumentTab& tab) override;
    void closeOverlays() override;

private:
    // After a commit that changed the document: the same refresh as after undo and redo.
    void refreshAfterEdit();

    ShellServices& m_shell;
    CellEditorHost* m_editors;
    SaveController* m_saves;
};

} // namespace zendrel
