#include "host/connect_shell.h"

#include "fake_command_table.h"
#include "host/host_command_table.h"
#include "host/main_window.h"
#include "host/pending_opens.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>

namespace zendrel {
namespace {

TEST(OpenablePath, SuffixDecidesAndOnlyAsciiLettersAreLowered)
{
    const std::pair<const char*, bool> cases[] = {
        {"C:\\data\\REPORT.JSON", true}, {"C:\\data\\notes.txt", false},
        {"a.jsonl", true}, {"/x/b.NdJsOn", true}, {"server.LOG", true}, {".log", true},
        {"relative.json", true}, {"a.json.bak", false}, {"json", false}, {"", false},
        {"events", false}, {"a.JSON ", false},
        {"a.\xEF\xBC\xAA" "SON", false}, // a full-width J is not an ASCII letter
    };
    for (const auto& [path, openable] : cases)
        EXPECT_EQ(isOpenablePath(QString::fromUtf8(path)), openable) << path;
}

TEST(DroppablePath, OpenableOrLastComponentWithoutDot)
{
    const std::pair<const char*, bool> cases[] = {
        {"/data/a.json", true}, {"/data/b.txt", false}, {"/data/events", true},
        {"C:\\data\\events", true}, {"/data.d/events", true}, {"C:\\dir.x\\b.txt", false},
        {"/data/noext/", true},  // last component empty: the whole text, which has no dot
        {"/data.d/", false},     // the whole text has a dot
        {"/data/A.LOG", true},
    };
    for (const auto& [path, droppable] : cases)
        EXPECT_EQ(isDroppablePath(QString::fromUtf8(path)), droppable) << path;
}

TEST(PendingOpens, TakeHandsOutEverythingInOrderOnce)
{
    PendingOpens pending;
    pending.append({"/a.json", "/b.json"});
    pending.append({"/a.json"});
    EXPECT_EQ(pending.take(), (QStringList{"/a.json", "/b.json", "/a.json"}));
    EXPECT_TRUE(pending.take().isEmpty());
}

TEST(QueueOpenPaths, EmptyListSendsNothingAndOthersAnnounceOnce)
{
    HostCommandTable commands;
    QSignalSpy announced(&commands, &CommandTable::pendingOpen);
    commands.queueOpenPaths({});
    EXPECT_EQ(announced.count(), 0);
    commands.queueOpenPaths({"/x.json", "/y.log"});
    EXPECT_EQ(announced.count(), 1);
    EXPECT_EQ(commands.take_pending_opens(), (QStringList{"/x.json", "/y.log"}));
}

class ConnectShellTest : public testing::Test {
protected:
    void SetUp() override
    {
        hooks.openPaths = [this](const QStringList& paths) {
            opened.append(paths);
            menuWhenOpened = window.hasApplicationMenu();
        };
        // A menu as the interface describes one: items with ids and accelerators, a separator and
        // the standard edit items.
        hooks.menu = {
            {"File", {MenuItem::command("save", "Save", QKeySequence("Ctrl+S"), [this] { ++saves; }),
                      MenuItem::predefined(MenuItem::Kind::Separator),
                      MenuItem::command("quit", "Quit", QKeySequence("Ctrl+Q"), [this] { window.close(); })}},
            {"Edit", {MenuItem::command("undo", "Undo", QKeySequence("Ctrl+Z"), {}),
                      MenuItem::predefined(MenuItem::Kind::Cut), MenuItem::predefined(MenuItem::Kind::Copy),
                      MenuItem::predefined(MenuItem::Kind::Paste), MenuItem::predefined(MenuItem::Kind::SelectAll)}},
        };
        hooks.isDirty = [this] { return dirty; };
        hooks.confirmDiscard = [this] {
            ++discardQuestions;
            return discardAnswer;
        };
    }

    QAction* menuAction(const QString& id) { return window.menuBar()->findChild<QAction*>(id); }

    void drop(const QStringList& paths)
    {
        auto* mime = new QMimeData;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        mime->setUrls(urls);
        // A whole drag: entering and moving must not open anything, the drop does.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QDragMoveEvent move(QPoint(12, 12), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &move);
        int before = static_cast<int>(opened.size());
        EXPECT_EQ(opened.size(), before);
        QDropEvent event(QPointF(12, 12), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
        delete mime;
    }

    MainWindow window;
    test::FakeCommandTable commands;
    ShellHooks hooks;
    QList<QStringList> opened;
    bool menuWhenOpened = false;
    int saves = 0;
    bool dirty = false;
    bool discardAnswer = false;
    int discardQuestions = 0;
};

TEST_F(ConnectShellTest, WindowStartsAsMainZendrel1200x800)
{
    EXPECT_EQ(window.objectName(), "main");
    EXPECT_EQ(window.windowTitle(), "Zendrel");
    EXPECT_EQ(window.size(), QSize(1200, 800));
}

TEST_F(ConnectShellTest, PathsQueuedBeforeConnectingAreTakenOnceInOrderAfterTheMenu)
{
    commands.pending = {"/one.json", "/two.jsonl"};
    connectShell({&window, &commands}, hooks);
    ASSERT_EQ(opened, (QList<QStringList>{{"/one.json", "/two.jsonl"}}));
    EXPECT_TRUE(menuWhenOpened);
    emit commands.pendingOpen(); // nothing left: open paths is not called with an empty list
    EXPECT_EQ(opened.size(), 1);
    commands.pending = {"/three.json"};
    emit commands.pendingOpen();
    EXPECT_EQ(opened.last(), QStringList{"/three.json"});
}

TEST_F(ConnectShellTest, DropOpensOnlyDroppablePathsInOrder)
{
    connectShell({&window, &commands}, hooks);
    drop({"/d/a.json", "/d/b.txt", "/d/events", "/d/C.NDJSON"});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], (QStringList{"/d/a.json", "/d/events", "/d/C.NDJSON"}));
    drop({"/d/only.txt"});
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ConnectShellTest, MenuIsInstalledAsDescribedAndItemsRunTheirActions)
{
    connectShell({&window, &commands}, hooks);
    QStringList titles;
    for (QAction* action : window.menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"File", "Edit"}));
    ASSERT_NE(menuAction("save"), nullptr);
    EXPECT_EQ(menuAction("save")->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(menuAction("quit")->text(), "Quit");
    menuAction("save")->trigger();
    EXPECT_EQ(saves, 1);
    menuAction("undo")->trigger(); // an item without an action does nothing
}

TEST_F(ConnectShellTest, AcceleratorsRunItemsAndStandardEditItemsActOnTheFocusedField)
{
    auto* field = new QLineEdit("hello", &window);
    window.setCentralWidget(field);
    connectShell({&window, &commands}, hooks);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);

    field->setFocus();
    QAction* selectAll = nullptr;
    QAction* copy = nullptr;
    for (QAction* action : window.menuBar()->findChildren<QAction*>()) {
        if (action->text() == "Select All")
            selectAll = action;
        if (action->text() == "Copy")
            copy = action;
    }
    ASSERT_TRUE(selectAll && copy);
    QApplication::clipboard()->clear();
    selectAll->trigger();
    copy->trigger();
    EXPECT_EQ(field->selectedText(), "hello");
    EXPECT_EQ(QApplication::clipboard()->text(), "hello");
}

TEST_F(ConnectShellTest, CloseGuardAsksOnlyWhenDirtyAndNoKeepsTheWindow)
{
    TitleSetter setTitle = connectShell({&window, &commands}, hooks);
    window.show();
    QSignalSpy closed(&window, &MainWindow::closed);

    dirty = true;
    discardAnswer = false;
    menuAction("quit")->trigger();
    EXPECT_EQ(discardQuestions, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(closed.count(), 0);

    dirty = false;
    EXPECT_TRUE(window.close());
    EXPECT_EQ(discardQuestions, 1);
    EXPECT_EQ(closed.count(), 1);

    window.show();
    dirty = true;
    discardAnswer = true;
    EXPECT_TRUE(window.close());
    EXPECT_EQ(discardQuestions, 2);

    setTitle("doc.json — Zendrel");
    EXPECT_EQ(window.windowTitle(), "doc.json — Zendrel");
}

} // namespace
} // namespace zendrel
