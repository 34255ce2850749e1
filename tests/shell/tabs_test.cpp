// Tabs and the document lifecycle against the real host: batches, duplicates, parse errors,
// closing, the discard and oversize confirmations, start-up opens and per-tab state.

#include "shell_fixture.h"

#include "core/path.h"
#include "shell/empty_state_panel.h"
#include "shell/error_panel.h"
#include "shell/tab_strip.h"

#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

using namespace zendrel;
using zendrel::testing::ShellTest;

namespace {

Path keyPath(const char* key)
{
    return Path{PathSegment::ofKey(key)};
}

} // namespace

TEST_F(ShellTest, BatchStopsAtTheFirstFailure)
{
    struct Case {
        const char* name;
        QByteArray badContent; // empty: the file does not exist
        bool relative;
        const char* message;
    };
    const Case cases[] = {
        {"missing file", {}, false, nullptr},
        {"not UTF-8", QByteArray("[\"\xff\xfe\"]"), false, "file is not valid UTF-8"},
        {"relative path", {}, true, "path must be absolute"},
    };
    for (const Case& c : cases) {
        build();
        const QString first = write("first.json", "[1]");
        QString second = c.badContent.isEmpty() ? m_dir.filePath("missing.json") : write("second.json", c.badContent);
        if (c.relative)
            second = QStringLiteral("relative/second.json");
        const QString third = write("third.json", "[3]");
        open({first, second, third});
        ASSERT_EQ(m_shell->tabCount(), 1) << c.name;
        EXPECT_EQ(m_shell->tab(0).fileName, "first.json") << c.name;
        const std::vector<QString> toasts = toastTexts();
        ASSERT_EQ(toasts.size(), 1u) << c.name;
        EXPECT_TRUE(toasts[0].startsWith("Open failed: ")) << c.name;
        if (c.message) {
            EXPECT_EQ(toasts[0], QStringLiteral("Open failed: %1").arg(c.message)) << c.name;
        }
        m_shell.reset();
    }
}

TEST_F(ShellTest, OpeningAnOpenPathFocusesItsTabWithoutRereading)
{
    build();
    const QString a = write("a.json", "{\"v\": 1}");
    const QString b = write("b.json", "[]");
    open({a, b});
    ASSERT_EQ(m_shell->activeIndex(), 1);
    write("a.json", "{\"v\": 22222}");
    open({a});
    EXPECT_EQ(m_shell->tabCount(), 2);
    EXPECT_EQ(m_shell->activeIndex(), 0);
    EXPECT_EQ(m_shell->tab(0).store->text(), "{\"v\": 1}");
    // The same path twice in one batch opens one tab.
    const QString c = write("c.json", "[]");
    open({c, c});
    EXPECT_EQ(m_shell->tabCount(), 3);
}

TEST_F(ShellTest, TextThatDoesNotParseOpensTheErrorPanel)
{
    build();
    open({write("bad.json", "{\"a\": }")});
    ASSERT_EQ(m_shell->tabCount(), 1);
    const DocumentTab& tab = m_shell->tab(0);
    ASSERT_TRUE(tab.parseError.has_value());
    EXPECT_FALSE(tab.hasDocument());
    EXPECT_EQ(m_shell->content()->currentWidget(), m_shell->errorPanel());
    const QString location = m_shell->errorPanel()->locationLabel()->text();
    EXPECT_TRUE(location.startsWith(QStringLiteral("bad.json \u2014 line 1, column 7: "))) << location.toStdString();
    EXPECT_TRUE(toastTexts().empty());
    m_shell->closeTab(0); // closes without asking
    EXPECT_EQ(m_shell->tabCount(), 0);
    EXPECT_TRUE(m_seen.empty());
}

TEST_F(ShellTest, ClosingPicksTheNextActiveTab)
{
    struct Case {
        const char* name;
        int active, closed;
        const char* expectedName;
        int expectedIndex;
    };
    const Case cases[] = {
        {"last active, close it: new last", 2, 2, "b.json", 1},
        {"last active, close first: last stays", 2, 0, "c.json", 1},
        {"first active, close it: next moves in", 0, 0, "b.json", 0},
    };
    for (const Case& c : cases) {
        build();
        open({write("a.json", "[1]"), write("b.json", "[2]"), write("c.json", "[3]")});
        m_shell->focusTab(c.active);
        m_shell->closeTab(c.closed);
        ASSERT_EQ(m_shell->tabCount(), 2) << c.name;
        EXPECT_EQ(m_shell->activeIndex(), c.expectedIndex) << c.name;
        EXPECT_EQ(m_shell->activeTab()->fileName, c.expectedName) << c.name;
        EXPECT_EQ(m_shell->content()->currentWidget(), m_shell->activeTab()->page.data()) << c.name;
        EXPECT_EQ(m_window->windowTitle(), c.expectedName) << c.name;
        m_shell.reset();
    }
}

TEST_F(ShellTest, ClosingTheOnlyTabShowsTheEmptyState)
{
    build();
    open({write("only.json", "[1]")});
    EXPECT_EQ(m_window->windowTitle(), "only.json");
    EXPECT_TRUE(m_shell->tabStrip()->isVisible());
    m_shell->closeActiveTab();
    EXPECT_EQ(m_shell->activeIndex(), -1);
    EXPECT_EQ(m_window->windowTitle(), "Zendrel");
    EXPECT_EQ(m_shell->content()->currentWidget(), m_shell->emptyState());
    EXPECT_FALSE(m_shell->tabStrip()->isVisible());
}

TEST_F(ShellTest, ClosingADirtyTabAsksFirst)
{
    build();
    open({write("edit.json", "{\"a\": 1}")});
    ASSERT_TRUE(m_shell->activeTab()->journal->commit(keyPath("a"), "2").ok);
    m_shell->updateCommands();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("\u25CF edit.json"));
    answerDialogs(false);
    m_shell->closeTab(0);
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].title, "Discard unsaved changes?");
    EXPECT_EQ(m_seen[0].text, "edit.json has unsaved edits.");
    EXPECT_EQ(m_seen[0].confirmLabel, "Discard");
    EXPECT_EQ(m_shell->tabCount(), 1);
    answerDialogs(true);
    m_shell->tabStrip()->entry(0)->findChild<QToolButton*>("tabClose")->click();
    EXPECT_EQ(m_shell->tabCount(), 0);
}

TEST_F(ShellTest, WindowCloseAsksForEveryDirtyTab)
{
    struct Case {
        int dirtyTabs;
        const char* text;
    };
    for (const Case& c : {Case{1, "b.json has unsaved edits."}, Case{2, "2 files have unsaved changes."}}) {
        m_seen.clear();
        build();
        open({write("a.json", "{\"a\": 1}"), write("b.json", "{\"a\": 1}"), write("c.json", "[]")});
        for (int i = 2 - c.dirtyTabs; i < 2; ++i)
            ASSERT_TRUE(m_shell->tab(i).journal->commit(keyPath("a"), "5").ok);
        answerDialogs(false);
        m_window->close();
        ASSERT_EQ(m_seen.size(), 1u);
        EXPECT_EQ(m_seen[0].text, c.text);
        EXPECT_TRUE(m_window->isVisible());
        EXPECT_EQ(m_shell->tabCount(), 3);
        answerDialogs(true);
        m_window->close();
        EXPECT_FALSE(m_window->isVisible());
        m_shell.reset();
        m_window->show();
    }
}

TEST_F(ShellTest, WindowCloseWithoutEditsDoesNotAsk)
{
    build();
    open({write("a.json", "[]")});
    answerDialogs(false);
    m_window->close();
    EXPECT_TRUE(m_seen.empty());
    EXPECT_FALSE(m_window->isVisible());
}

TEST_F(ShellTest, OversizeFilesAskBeforeReading)
{
    build();
    answerDialogs(false);
    const QString big = m_dir.filePath("big.json");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(60ll * 1048576));
    }
    open({big});
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].title, "Large file");
    EXPECT_EQ(m_seen[0].text, "big.json is 60 MB. Files this large can use several GB of memory and may be slow.");
    EXPECT_EQ(m_seen[0].confirmLabel, "Open anyway");
    EXPECT_EQ(m_shell->tabCount(), 0);
    EXPECT_TRUE(toastTexts().empty());
    // Exactly at the threshold: no question.
    QByteArray limit(52428800, ' ');
    limit[0] = '[';
    limit[limit.size() - 1] = ']';
    open({write("limit.json", limit)});
    EXPECT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_shell->tabCount(), 1);
}

TEST_F(ShellTest, QueuedCommandLinePathsOpenAtStartUpAndTheTitleFollows)
{
    const QString a = write("a.json", "[1]");
    const QString b = write("b.jsonl", "{\"x\":1}\n{\"x\":2}\n");
    m_commands->queueOpenPaths({a, b});
    build();
    waitIdle();
    ASSERT_EQ(m_shell->tabCount(), 2);
    EXPECT_EQ(m_shell->tab(0).fileName, "a.json");
    EXPECT_EQ(m_shell->activeTab()->fileName, "b.jsonl");
    EXPECT_TRUE(m_shell->activeTab()->store->readOnly());
    EXPECT_EQ(m_window->windowTitle(), "b.jsonl");
    // A second launch's paths arrive through pending-open.
    m_commands->queueOpenPaths({write("c.json", "{}")});
    waitIdle();
    EXPECT_EQ(m_shell->tabCount(), 3);
    EXPECT_EQ(m_window->windowTitle(), "c.json");
}

TEST_F(ShellTest, PickAndOpenUsesTheDialogAndACancelShowsNothing)
{
    build();
    m_pick = write("picked.json", "[true]");
    m_shell->pickAndOpen();
    waitIdle();
    ASSERT_EQ(m_shell->tabCount(), 1);
    EXPECT_EQ(m_shell->activeTab()->absPath, *m_pick);
    m_pick.reset();
    m_shell->pickAndOpen();
    waitIdle();
    EXPECT_EQ(m_shell->tabCount(), 1);
    EXPECT_TRUE(toastTexts().empty());
}

TEST_F(ShellTest, TabStateSurvivesASwitch)
{
    build();
    open({write("a.json", "{\"rows\": [{\"id\": 1}, {\"id\": 2}]}"), write("b.json", "[1, 2]")});
    m_shell->focusTab(0);
    m_shell->switchView(ViewMode::Flat);
    TabState& live = m_shell->live();
    live.searchBar = {true, "needle", "needle", true, ""};
    live.searchResult = MatchSummary{3, false};
    live.currentMatch = 2;
    live.currentMatchPk = "[\"rows\",1]";
    live.queryBar.mode = QueryBarState::Mode::Ask;
    m_shell->updateCommands();
    DocumentTab& a = m_shell->tab(0);
    a.grid.selection.rows = {"[\"rows\",0]"};
    a.grid.widths["[\"rows\"]"]["id"] = 140;
    m_shell->nextTab();
    EXPECT_EQ(m_shell->activeIndex(), 1);
    EXPECT_FALSE(m_shell->live().searchBar.open);
    EXPECT_EQ(m_shell->live().viewMode, ViewMode::Grid);
    QTest::mouseClick(m_shell->tabStrip()->entry(0)->findChild<QLabel*>("tabName"), Qt::LeftButton);
    ASSERT_EQ(m_shell->activeIndex(), 0);
    const TabState& back = m_shell->live();
    EXPECT_EQ(back.searchBar.query, "needle");
    EXPECT_TRUE(back.searchBar.filter);
    EXPECT_EQ(back.searchBar.count, "3 matches");
    EXPECT_EQ(back.currentMatch, 2);
    EXPECT_EQ(back.currentMatchPk, "[\"rows\",1]");
    EXPECT_EQ(back.queryBar.mode, QueryBarState::Mode::Ask);
    EXPECT_EQ(back.viewMode, ViewMode::Flat);
    EXPECT_EQ(a.grid.selection.rows, KeySet{"[\"rows\",0]"});
    EXPECT_EQ(a.grid.widths["[\"rows\"]"]["id"], 140);
}

TEST_F(ShellTest, OpeningRunsOffTheGuiThreadAndReportsProgress)
{
    build();
    QByteArray rows = "[";
    for (int i = 0; i < 200000; ++i)
        rows += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"row\"},";
    rows += "{}]";
    const QString path = write("rows.json", rows);
    QSignalSpy progress(&m_shell->loader(), &DocumentLoader::progress);
    QSignalSpy idle(&m_shell->loader(), &DocumentLoader::idle);
    m_shell->openPaths({path});
    // The call returns at once; the tab arrives later through the event loop.
    EXPECT_EQ(m_shell->tabCount(), 0);
    EXPECT_TRUE(m_shell->loader().isBusy());
    waitIdle();
    ASSERT_EQ(m_shell->tabCount(), 1);
    EXPECT_EQ(idle.size(), 1);
    QStringList texts;
    for (const QList<QVariant>& args : progress)
        texts << args[0].toString();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("Opening rows.json\u2026"));
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("Parsing rows.json ("))) << texts[1].toStdString();
    EXPECT_FALSE(m_shell->busyRow()->isVisible());
}
