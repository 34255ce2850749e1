#pragma once
// The toolbar: the File, History, Structure, Search and query tools, Analysis, View and
// Application groups, the file label and the dirty dot.

#include <QString>
#include <QWidget>

#include <map>

class QLabel;
class QToolButton;

namespace zendrel {

class ElidingLabel;

enum class ToolbarButton {
    Open, Save, Undo, Redo, ExpandAll, CollapseAll, Search, Query, Explain, Validate,
    Grid, Tree, Flat, Help, Theme,
};

class ShellToolbar : public QWidget {
    Q_OBJECT
public:
    explicit ShellToolbar(QWidget* parent = nullptr);

    QToolButton* button(ToolbarButton which) const { return m_buttons.at(which); }
    ElidingLabel* fileLabel() const { return m_fileLabel; }
    QLabel* dirtyDot() const { return m_dirtyDot; }

signals:
    void clicked(ToolbarButton which);

private:
    QToolButton* add(ToolbarButton which, const QString& text, const QString& tooltip, bool toggle = false);
    QWidget* group(const QString& accessibleName, std::initializer_list<QToolButton*> buttons);

    std::map<ToolbarButton, QToolButton*> m_buttons;
    ElidingLabel* m_fileLabel;
    QLabel* m_dirtyDot;
};

} // namespace zendrel
