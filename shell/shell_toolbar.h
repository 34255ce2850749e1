#pragma once
// The toolbar: one button for each command of the table that has a toolbar group, in the File,
// History, Structure, Search and query tools, Analysis and View groups (and any group a feature
// adds), then the file label and the dirty dot, then the Application group.

#include <QString>
#include <QWidget>

#include <map>

class QLabel;
class QToolButton;

namespace zendrel {

class ElidingLabel;

class ShellCommands;

class ShellToolbar : public QWidget {
    Q_OBJECT
public:
    // The buttons of the commands in `commands` that have a toolbar group.
    explicit ShellToolbar(const ShellCommands& commands, QWidget* parent = nullptr);

    // The button of the command with this id; null when it has none.
    QToolButton* button(const QString& commandId) const;
    ElidingLabel* fileLabel() const { return m_fileLabel; }
    QLabel* dirtyDot() const { return m_dirtyDot; }
    // Makes the buttons again (after a command with a toolbar group was added).
    void rebuild(const ShellCommands& commands);
    // Applies each command's enabling, pressed state and label to its button.
    void update(const ShellCommands& commands);

signals:
    void clicked(const QString& commandId);

private:
    QWidget* group(const ShellCommands& commands, const QString& accessibleName);

    std::map<QString, QToolButton*> m_buttons;
    ElidingLabel* m_fileLabel;
    QLabel* m_dirtyDot;
};

} // namespace zendrel
