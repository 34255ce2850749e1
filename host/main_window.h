#pragma once
// The one main window (label `main`): title, size, drop hook, close guard and the installed
// application menu.

#include "host/application_menu.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>

namespace zendrel {

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int initialWidth = 1200;
    static constexpr int initialHeight = 800;

    explicit MainWindow(QWidget* parent = nullptr);

    // Called with the absolute paths of each completed drop of local files, in drop order.
    void setDropHook(std::function<void(const QStringList& paths)> hook);
    // Called when a close is requested; answering false vetoes the close.
    void setCloseGuard(std::function<bool()> guard);
    // Replaces the window's menu bar with `menu`; items run their actions when chosen.
    void installMenu(const MenuDescription& menu);
    bool hasApplicationMenu() const { return m_menuInstalled; }

    // Brings the window to the front unless it is minimised.
    void raiseUnlessMinimised();

signals:
    void menuInstalled();
    // The close was accepted; the window is going away.
    void closed();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void(const QStringList&)> m_dropHook;
    std::function<bool()> m_closeGuard;
    bool m_menuInstalled = false;
};

} // namespace zendrel
