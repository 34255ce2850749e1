/*
 * Builds the application's main window and relays its events to hooks the owner installs. Dropped
 * local files go to the drop hook, and close requests ask the close guard. Menu descriptions
 * become a Qt menu bar: command items run their own callbacks, and cut, copy, paste and select-all
 * act on whichever text field has focus. Nothing is wired until setDropHook, setCloseGuard or
 * installMenu is called.
 */
#include "host/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUrl>

namespace zendrel {

namespace {

// Keeps only URLs that name local files, in native separator form; a null payload or one with no
// local files gives an empty list.
QStringList localPaths(const QMimeData* mime)
{
    QStringList paths;
    if (!mime)
        return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            paths.append(QDir::toNativeSeparators(url.toLocalFile()));
    }
    return paths;
}

// Runs a standard edit operation on the focused text field, if a text field has the focus.
void editFocusedField(MenuItem::Kind kind)
{
    QWidget* focus = QApplication::focusWidget();
    // Generic lambda, so one switch serves all three field types, which share these method names.
    auto apply = [kind](auto* field) {
        switch (kind) {
        case MenuItem::Kind::Cut: field->cut(); break;
        case MenuItem::Kind::Copy: field->copy(); break;
        case MenuItem::Kind::Paste: field->paste(); break;
        case MenuItem::Kind::SelectAll: field->selectAll(); break;
        default: break;
        }
    };
    // With focus anywhere other than these three field types, the command does nothing.
    if (auto* line = qobject_cast<QLineEdit*>(focus))
        apply(line);
    else if (auto* text = qobject_cast<QTextEdit*>(focus))
        apply(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus))
        apply(plain);
}

// Looks the kind up in the table; a kind not listed adds nothing and returns nullptr.
QAction* predefinedAction(MenuItem::Kind kind, QMenu* menu)
{
    struct Standard {
        MenuItem::Kind kind;
        const char* text;
        QKeySequence::StandardKey key;
    };
    static const Standard standards[] = {
        {MenuItem::Kind::Cut, "Cut", QKeySequence::Cut},
        {MenuItem::Kind::Copy, "Copy", QKeySequence::Copy},
        {MenuItem::Kind::Paste, "Paste", QKeySequence::Paste},
        {MenuItem::Kind::SelectAll, "Select All", QKeySequence::SelectAll},
    };
    for (const Standard& standard : standards) {
        if (standard.kind != kind)
            continue;
        QAction* action = menu->addAction(QString::fromLatin1(standard.text));
        action->setShortcut(QKeySequence(standard.key));
        // The menu is the connection's context, so the connection ends when the menu is destroyed.
        QObject::connect(action, &QAction::triggered, menu, [kind] { editFocusedField(kind); });
        return action;
    }
    return nullptr;
}

} // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Zendrel"));
    resize(initialWidth, initialHeight);
    setAcceptDrops(true);
}

void MainWindow::setDropHook(std::function<void(const QStringList&)> hook)
{
    m_dropHook = std::move(hook);
}

void MainWindow::setCloseGuard(std::function<bool()> guard)
{
    m_closeGuard = std::move(guard);
}

void MainWindow::installMenu(const MenuDescription& menu)
{
    // Every call builds a new bar, so a second description replaces the first rather than merging
    // with it.
    auto* bar = new QMenuBar(this);
    for (const Submenu& submenu : menu) {
        QMenu* qmenu = bar->addMenu(submenu.text);
        for (const MenuItem& item : submenu.items) {
            if (item.kind == MenuItem::Kind::Separator) {
                qmenu->addSeparator();
            } else if (item.kind == MenuItem::Kind::Command) {
                QAction* action = qmenu->addAction(item.text);
                action->setObjectName(item.id);
                action->setShortcut(item.accelerator);
                // A command with an empty action still shows in the menu but does nothing when
                // chosen.
                if (item.action)
                    connect(action, &QAction::triggered, this, [run = item.action] { run(); });
            } else {
                predefinedAction(item.kind, qmenu);
            }
        }
    }
    setMenuBar(bar);
    // Set before the signal, so receivers that query hasApplicationMenu already see true.
    m_menuInstalled = true;
    emit menuInstalled();
}

void MainWindow::raiseUnlessMinimised()
{
    if (isMinimized())
        return;
    raise();
    activateWindow();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Any URL payload is accepted here, even a non-local one; dropEvent does the filtering.
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event)
{
    QStringList paths = localPaths(event->mimeData());
    // Unaccepted when no local file is present, and the hook is not called.
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    if (m_dropHook)
        m_dropHook(paths);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Without a guard every close is accepted; a false answer keeps the window open and skips
    // closed().
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed();
}

} // namespace zendrel
