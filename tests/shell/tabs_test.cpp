// Tabs and the document lifecycle against the real host: batches, duplicates, parse errors,
// closing, the discard and oversize confirmations, start-up opens and per-tab state.

#include "support/find_runs.h"
#include "support/shell_fixture.h"

#include "tests/view_state_keys.h"
#include "core/path.h"
#include "core/read_document.h"
#include "edit/shell_editing.h"
#include "find/text_search.h"
#include "shell/empty_state_panel.h"
#include "shell/error_panel.h"
#include "shell/tab_strip.h"
#include "views/floating_popup.h"
#include "views/grid_view.h"
#include "views/view_palette.h"

#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QScrollBar>
#include <QWheelEvent>

#include <thread>

using namespace zendrel;
using zendrel::testing::ShellTest;

namespace {

Path keyPath(const char* key)
{
    // A one-segment path naming a top-level object key, used below to commit edits to the member
    // "a".
    return Path{PathSegment::ofKey(key)};
}

} // namespace

TEST_F(ShellTest, BatchStopsAtTheFirstFailure)
{
    // In each case the second of three files fails in a different way; a null message means only
    // the toast's prefix is checked.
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
        // Each case builds a fresh shell and resets it at the end, so every case starts with no
        // tabs.
        build();
        const QString first = write("first.json", "[1]");
        // The relative case has no bad content, so it first takes the missing path and then swaps
        // it for a relative one.
        QString second = c.badContent.isEmpty() ? m_dir.filePath("missing.json") : write("second.json", c.badContent);
        if (c.relative)
            second = QStringLiteral("relative/second.json");
        const QString third = write("third.json", "[3]");
        // The batch opens first.json, stops at the failing second file and never reaches
        // third.json, hence one tab and one toast.
        open({first, second, third});
        ASSERT_EQ(m_shell->tabCount(), 1) << c.name;
        EXPECT_EQ(m_shell->tab(0).fileName, "first.json") << c.name;
        const std::vector<QString> toasts = toastTexts();
        ASSERT_EQ(toasts.size(), 1u) << c.name;
        // The toast names the file that failed.
        const QString name = c.badContent.isEmpty() && !c.relative ? QStringLiteral("missing.json")
                                                                  : QStringLiteral("second.json");
        EXPECT_TRUE(toasts[0].startsWith(QStringLiteral("Open failed: %1: ").arg(name)))
            << c.name << ": " << toasts[0].toStdString();
        if (c.message) {
            EXPECT_EQ(toasts[0], QStringLiteral("Open failed: %1: %2").arg(name, c.message)) << c.name;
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
    // The file changes on disk after it is opened; reopening it must focus tab 0 and keep the text
    // read the first time, which shows it was not read again.
    write("a.json", "{\"v\": 22222}");
    open({a});
    EXPECT_EQ(m_shell->tabCount(), 2);
    EXPECT_EQ(m_shell->activeIndex(), 0);
    EXPECT_EQ(m_shell->tab(0).store->text(), "{\"v\": 1}");
    // The same path twice in one batch opens one tab.
    const QString c = write("c.json", "[]");
    // The same path given twice in one batch adds only one tab.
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
    // Column 7 is the closing brace, found where a value should follow the colon in {"a": }.
    EXPECT_TRUE(location.startsWith(QStringLiteral("bad.json \u2014 line 1, column 7: "))) << location.toStdString();
    // A parse error goes to the error panel, not to a toast.
    EXPECT_TRUE(toastTexts().empty());
    // A tab that holds only an error has no document to lose, so closing it records no question in
    // m_seen.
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
    // Tabs are a, b and c. Closing the active last tab activates the new last one; closing the
    // first leaves c active at index 1; closing an active first tab lets b move into index 0.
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
        // The content stack must show the new active tab's page, and the window title must follow
        // it.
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
    // The tab strip is shown while a tab exists and hidden once the last one closes.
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
    // Committing an edit through the journal makes the tab dirty; updateCommands then refreshes
    // the title, which gains the dirty marker.
    ASSERT_TRUE(m_shell->activeTab()->journal->commit(keyPath("a"), "2").ok);
    m_shell->updateCommands();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("\u25CF edit.json"));
    // Declining the discard question must keep the tab open.
    answerDialogs(false);
    m_shell->closeTab(0);
    // Waiting until no ConfirmDialog remains lets the dialog finish before m_seen is checked.
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_window->findChildren<ConfirmDialog*>().isEmpty(); }, 5000));
    QCoreApplication::processEvents();
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].title, "Discard unsaved changes?");
    EXPECT_EQ(m_seen[0].text, "edit.json has unsaved edits.");
    EXPECT_EQ(m_seen[0].confirmLabel, "Discard");
    EXPECT_EQ(m_shell->tabCount(), 1);
    answerDialogs(true);
    // The second close goes through the entry's own close button, so that path also asks and, once
    // confirmed, removes the tab.
    m_shell->tabStrip()->entry(0)->findChild<QToolButton*>("tabClose")->click();
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_shell->tabCount() == 0; }, 5000));
}

TEST_F(ShellTest, WindowCloseAsksForEveryDirtyTab)
{
    struct Case {
        int dirtyTabs;
        const char* text;
    };
    // One dirty tab gets the single-file text; two dirty tabs get the counted list.
    for (const Case& c : {Case{1, "b.json has unsaved edits."},
                          Case{2, "2 files have unsaved changes.\n\u2022 a.json\n\u2022 b.json"}}) {
        m_seen.clear();
        build();
        open({write("a.json", "{\"a\": 1}"), write("b.json", "{\"a\": 1}"), write("c.json", "[]")});
        // The loop runs from 2 - dirtyTabs up to 1, so one dirty tab means only b and two mean a
        // and b; c always stays clean and is never named.
        for (int i = 2 - c.dirtyTabs; i < 2; ++i)
            ASSERT_TRUE(m_shell->tab(i).journal->commit(keyPath("a"), "5").ok);
        answerDialogs(false);
        m_window->close();
        // A single question covers every dirty tab; declining it keeps the window open with all
        // three tabs.
        ASSERT_EQ(m_seen.size(), 1u);
        EXPECT_EQ(m_seen[0].text, QString::fromUtf8(c.text));
        EXPECT_TRUE(m_window->isVisible());
        EXPECT_EQ(m_shell->tabCount(), 3);
        answerDialogs(true);
        m_window->close();
        EXPECT_FALSE(m_window->isVisible());
        // The shell is reset and the window shown again, so the next case builds onto a visible
        // window.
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
        // resize makes a 60 MB file without writing any content; declining the question means it
        // is never read, so there is no tab and no toast.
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
    // Paths queued before build are opened at start-up, and the last one opened becomes active.
    m_commands->queueOpenPaths({a, b});
    build();
    waitIdle();
    ASSERT_EQ(m_shell->tabCount(), 2);
    EXPECT_EQ(m_shell->tab(0).fileName, "a.json");
    EXPECT_EQ(m_shell->activeTab()->fileName, "b.jsonl");
    // The .jsonl document opens read-only.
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
    // With m_pick reset, pickAndOpen must open nothing and show no toast.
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
    // The count text is set empty here but expected to be "2 matches" after the round trip, so it
    // is rebuilt from the stored result: "id" matches once in each of the two rows.
    live.searchBar = {true, "needle", "needle", true, ""};
    live.searchResult = zendrel::testing::searchOf(*m_shell->tab(0).store, "id");
    live.currentMatch = 2;
    live.currentMatchPk = "[\"rows\",1]";
    live.queryBar.mode = QueryBarState::Mode::Ask;
    m_shell->updateCommands();
    DocumentTab& a = m_shell->tab(0);
    const NodeId rows = test_keys::idOf(*a.store, "[\"rows\"]");
    // The grid selection and column widths are stored on the DocumentTab itself, the widths keyed
    // by the rows node and the column name.
    a.grid.selection.rows = {test_keys::idOf(*a.store, "[\"rows\",0]")};
    a.grid.widths[rows]["id"] = 140;
    m_shell->nextTab();
    EXPECT_EQ(m_shell->activeIndex(), 1);
    // Tab b keeps its own state: its search bar is closed and its view is the default grid.
    EXPECT_FALSE(m_shell->live().searchBar.open);
    EXPECT_EQ(m_shell->live().viewMode, ViewMode::Grid);
    // Switching back by clicking the tab's name label, not through focusTab, checks that the mouse
    // path restores the state too.
    QTest::mouseClick(m_shell->tabStrip()->entry(0)->findChild<QLabel*>("tabName"), Qt::LeftButton);
    ASSERT_EQ(m_shell->activeIndex(), 0);
    const TabState& back = m_shell->live();
    EXPECT_EQ(back.searchBar.query, "needle");
    EXPECT_TRUE(back.searchBar.filter);
    EXPECT_EQ(back.searchBar.count, "2 matches");
    EXPECT_EQ(back.currentMatch, 2);
    EXPECT_EQ(back.currentMatchPk, "[\"rows\",1]");
    EXPECT_EQ(back.queryBar.mode, QueryBarState::Mode::Ask);
    EXPECT_EQ(back.viewMode, ViewMode::Flat);
    EXPECT_EQ(test_keys::keysOf(*a.store, a.grid.selection.rows), KeySet{"[\"rows\",0]"});
    EXPECT_EQ(a.grid.widths[rows]["id"], 140);
}

TEST_F(ShellTest, TheTabStripUpdatesItsEntriesInPlace)
{
    build();
    open({write("a.json", "{\"a\": 1}"), write("b.json", "[1]")});
    TabStrip* strip = m_shell->tabStrip();
    QWidget* first = strip->entry(0);
    QWidget* second = strip->entry(1);
    const auto nameOf = [&](int i) { return strip->entry(i)->findChild<QLabel*>("tabName")->text(); };
    const auto markerShown = [&](int i) { return !strip->entry(i)->findChild<QLabel*>("tabMarker")->isHidden(); };
    m_shell->focusTab(0);
    ASSERT_TRUE(m_shell->activeTab()->journal->commit(Path{PathSegment::ofKey("a")}, "2").ok);
    m_shell->updateCommands();
    // After the dirty update the entries are the same widget objects; only their properties
    // changed.
    EXPECT_EQ(strip->entry(0), first);
    EXPECT_EQ(strip->entry(1), second);
    // The "active" property marks the focused entry, and the tabMarker label is shown only for a
    // dirty tab.
    EXPECT_TRUE(first->property("active").toBool());
    EXPECT_FALSE(second->property("active").toBool());
    EXPECT_TRUE(markerShown(0));
    EXPECT_FALSE(markerShown(1));
    open({write("c.json", "[]")});
    ASSERT_EQ(strip->count(), 3);
    EXPECT_EQ(strip->entry(0), first);
    EXPECT_EQ(nameOf(2), "c.json");
    EXPECT_TRUE(strip->entry(2)->property("active").toBool());
    // Closing b keeps the second entry widget and makes it show c.json, so an entry belongs to a
    // position in the strip, not to a document.
    m_shell->closeTab(1);
    ASSERT_EQ(strip->count(), 2);
    EXPECT_EQ(strip->entry(0), first);
    EXPECT_EQ(strip->entry(1), second); // now showing c.json
    EXPECT_EQ(nameOf(1), "c.json");
    EXPECT_TRUE(second->property("active").toBool());
}

TEST_F(ShellTest, OpeningRunsOffTheGuiThreadAndReportsProgress)
{
    build();
    QByteArray rows = "[";
    // 200,000 rows make the text large enough for the parse to report its own progress step.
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
    // Exactly two progress texts arrive: the opening step, then the parsing step, whose text
    // begins with the file name and an opening parenthesis.
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0], QStringLiteral("Opening rows.json\u2026"));
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("Parsing rows.json ("))) << texts[1].toStdString();
    // The busy row is hidden again once the loader is idle.
    EXPECT_FALSE(m_shell->busyRow()->isVisible());
}

namespace {

// Every caller that asks a question about a tab, and the answer that would change it.
enum class Asker { GridExpandAll, TreeExpandAll, CloseDirtyTab, SaveConflict, SaveReadOnly };

// Gives each parameter a readable suffix for the test names.
std::string askerName(const ::testing::TestParamInfo<Asker>& info)
{
    switch (info.param) {
    case Asker::GridExpandAll: return "GridExpandAll";
    case Asker::TreeExpandAll: return "TreeExpandAll";
    case Asker::CloseDirtyTab: return "CloseDirtyTab";
    case Asker::SaveConflict: return "SaveConflict";
    case Asker::SaveReadOnly: return "SaveReadOnly";
    }
    return "unknown";
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as "<missing>", so a comparison fails with plain output
    // rather than matching empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// More than the 200,000 values above which Expand all asks first.
QByteArray manyValues()
{
    // 70,000 inner arrays of three numbers give 210,000 numbers alone, which is over the 200,000
    // limit.
    QByteArray json = "{\"a\": 1, \"rows\": [";
    for (int i = 0; i < 70000; ++i)
        json += (i ? ",[" : "[") + QByteArray::number(i) + ",2,3]";
    return json + "]}";
}

class QuestionTest : public ShellTest, public ::testing::WithParamInterface<Asker> {
protected:
    // The dialog opened last, still waiting for its answer.
    ConfirmDialog* openQuestion()
    {
        // Of all visible topmost dialogs, the one met last in the child list is kept.
        ConfirmDialog* top = nullptr;
        for (ConfirmDialog* dialog : m_window->findChildren<ConfirmDialog*>())
            if (dialog->isVisible() && dialog->isTopmost())
                top = dialog;
        return top;
    }
    void settle()
    {
        // Five rounds of deferred deletes and posted events let chains of deletions and follow-up
        // events run out.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
    }
};

} // namespace

TEST_P(QuestionTest, ClosingTheTabWhileItsQuestionWaitsLeavesTheAnswerWithNothingToDo)
{
    const Asker asker = GetParam();
    build();
    // Only the expand-all askers need the large document; the others use a small one whose "a" can
    // be edited.
    const QString path = write("doc.json", asker == Asker::GridExpandAll || asker == Asker::TreeExpandAll
                                                ? manyValues() : QByteArray("{\"a\": 1}"));
    const QString other = write("other.json", "{\"b\": 1}");
    // doc.json is opened last, so it is active, and other.json is the tab expected to survive.
    open({other, path});
    ASSERT_EQ(m_shell->tabCount(), 2);
    ASSERT_EQ(m_shell->activeTab()->fileName, "doc.json");
    const QString expectedTitle = [&] {
        switch (asker) {
        case Asker::GridExpandAll:
            m_shell->expandAll();
            return QStringLiteral("Expand all?");
        case Asker::TreeExpandAll:
            m_shell->switchView(ViewMode::Tree);
            m_shell->expandAll();
            return QStringLiteral("Expand all?");
        case Asker::CloseDirtyTab:
            EXPECT_TRUE(m_shell->activeTab()->journal->commit(keyPath("a"), "2").ok);
            m_shell->closeActiveTab();
            return QStringLiteral("Discard unsaved changes?");
        case Asker::SaveConflict: {
            EXPECT_TRUE(m_shell->activeTab()->journal->commit(keyPath("a"), "2").ok);
            // Rewriting the file behind the tab makes the save meet a conflict.
            write("doc.json", "{\"a\": 10, \"theirs\": true}");
            m_shell->runCommand("save");
            // The question may arrive only after the event loop runs, so the test waits up to 20
            // seconds for it.
            EXPECT_TRUE(QTest::qWaitFor([this] { return openQuestion() != nullptr; }, 20000));
            return QStringLiteral("File changed on disk");
        }
        case Asker::SaveReadOnly: {
            EXPECT_TRUE(m_shell->activeTab()->journal->commit(keyPath("a"), "2").ok);
            // Removing every write permission makes the save ask about a read-only file.
            EXPECT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            m_shell->runCommand("save");
            EXPECT_TRUE(QTest::qWaitFor([this] { return openQuestion() != nullptr; }, 20000));
            return QStringLiteral("File is read-only");
        }
        }
        return QString();
    }();
    ConfirmDialog* question = openQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->findChild<QLabel*>("dialogTitle")->text(), expectedTitle);
    // The QPointer shows whether the waiting dialog is destroyed along with its tab.
    QPointer<ConfirmDialog> waiting(question);

    // The menu still works under the dimmed layer: close the tab from there.
    m_shell->closeActiveTab();
    // A tab count still at 2 means closing raised a discard question for the dirty tab; that must
    // be a different dialog from the one already waiting.
    if (m_shell->tabCount() == 2) { // a dirty tab asks whether to discard first
        ConfirmDialog* discard = openQuestion();
        ASSERT_NE(discard, nullptr);
        ASSERT_NE(discard, question);
        discard->confirmButton()->click();
        settle();
    }
    ASSERT_EQ(m_shell->tabCount(), 1);
    EXPECT_EQ(m_shell->activeTab()->fileName, "other.json");

    // The answer that would expand, discard or overwrite arrives for a tab that is gone.
    ASSERT_FALSE(waiting.isNull());
    waiting->confirmButton()->click();
    settle();
    ASSERT_EQ(m_shell->tabCount(), 1);
    const DocumentTab& survivor = *m_shell->activeTab();
    EXPECT_EQ(survivor.fileName, "other.json");
    // The answer must not touch the surviving tab: it stays clean and shows no status message.
    EXPECT_FALSE(survivor.isDirty());
    EXPECT_TRUE(survivor.status.info.empty());
    if (asker == Asker::SaveConflict) {
        // After a conflict the file keeps the version written on disk, not the edit.
        EXPECT_EQ(fileBytes(path), "{\"a\": 10, \"theirs\": true}");
    }
    if (asker == Asker::SaveReadOnly) {
        // A read-only file keeps its original bytes.
        EXPECT_EQ(fileBytes(path), "{\"a\": 1}");
    }
    // Either no dialog is left or none of them is visible on top.
    EXPECT_TRUE(m_window->findChildren<ConfirmDialog*>().isEmpty() || openQuestion() == nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryAsker, QuestionTest,
                         ::testing::Values(Asker::GridExpandAll, Asker::TreeExpandAll, Asker::CloseDirtyTab,
                                           Asker::SaveConflict, Asker::SaveReadOnly),
                         askerName);

TEST_F(ShellTest, OpeningTheFileOfAnErrorTabReadsItAgain)
{
    build();
    const QString path = write("fixme.json", "{\"a\": }");
    open({write("first.json", "[]"), path});
    ASSERT_EQ(m_shell->tabCount(), 2);
    // The second tab holds only a parse error.
    ASSERT_TRUE(m_shell->tab(1).parseError.has_value());
    m_shell->focusTab(0);
    write("fixme.json", "{\"a\": 1}");
    // Opening the path of an error tab reads it again in place: the count stays 2 and that tab
    // becomes active.
    open({path});
    ASSERT_EQ(m_shell->tabCount(), 2); // the tab is read again in its place
    EXPECT_EQ(m_shell->activeIndex(), 1);
    const DocumentTab& fixed = m_shell->tab(1);
    EXPECT_FALSE(fixed.parseError.has_value());
    ASSERT_TRUE(fixed.hasDocument());
    EXPECT_EQ(fixed.store->text(), "{\"a\": 1}");
    EXPECT_EQ(m_shell->content()->currentWidget(), fixed.page.data());
    EXPECT_EQ(m_shell->tabStrip()->entry(1)->findChild<QLabel*>("tabName")->text(), "fixme.json");
    // Broken again: the error tab shows the new error.
    m_shell->closeTab(1);
    // The first broken text, "[1,", fails at column 4; rewriting it to "[1, 2," and reopening must
    // report column 7, the end of the new text, which proves the second read.
    open({write("fixme.json", "[1,")});
    write("fixme.json", "[1, 2,");
    open({path});
    ASSERT_EQ(m_shell->tabCount(), 2);
    EXPECT_EQ(m_shell->content()->currentWidget(), m_shell->errorPanel());
    EXPECT_TRUE(m_shell->errorPanel()->locationLabel()->text().contains("column 7"))
        << m_shell->errorPanel()->locationLabel()->text().toStdString();
}

TEST_F(ShellTest, AnotherSpellingOfAnOpenFileFocusesItsTab)
{
    build();
    ASSERT_TRUE(QDir(m_dir.path()).mkpath("data"));
    const QString path = write("data/x.json", "[1]");
    open({path, write("y.json", "[2]")});
    ASSERT_EQ(m_shell->tabCount(), 2);
    // A path with dot segments and a symbolic link both lead to the open file, so opening either
    // one only focuses tab 0.
    const QString dotted = m_dir.filePath("data/../data/./x.json");
    const QString link = m_dir.filePath("link.json");
    ASSERT_TRUE(QFile::link(path, link));
    for (const QString& spelling : {dotted, link}) {
        m_shell->focusTab(1);
        open({spelling});
        EXPECT_EQ(m_shell->tabCount(), 2) << spelling.toStdString();
        EXPECT_EQ(m_shell->activeIndex(), 0) << spelling.toStdString();
    }
}

TEST_F(ShellTest, EveryTabStaysReachableWhenTheyOverflowTheStrip)
{
    build();
    m_window->resize(900, 600);
    TabStrip* strip = m_shell->tabStrip();
    for (int i = 0; i < 14; ++i) {
        // The index is zero-padded to two digits, so entry 3 is named ...-03.json.
        open({write(QStringLiteral("a-rather-long-file-name-%1.json").arg(i, 2, 10, QLatin1Char('0')), "[]")});
        QCoreApplication::processEvents();
        // The tab just opened is active and wholly in view.
        const QRect active = strip->entry(m_shell->activeIndex())->geometry();
        EXPECT_TRUE(strip->visibleArea().contains(active)) << i;
    }
    ASSERT_EQ(strip->count(), 14);
    // With 14 long names in a 900-pixel window, the first entry is scrolled out of view and the
    // scroll and list buttons appear.
    EXPECT_FALSE(strip->visibleArea().contains(strip->entry(0)->geometry()));
    EXPECT_TRUE(strip->scrollLeftButton()->isVisible());
    EXPECT_TRUE(strip->listButton()->isVisible());

    // The wheel over the strip scrolls back to the first tabs.
    const QRect before = strip->visibleArea();
    // The wheel event goes to the entry's grandparent, the strip's scrolling viewport.
    QWidget* viewport = strip->entry(13)->parentWidget()->parentWidget();
    // An upward delta of 120 * 40, forty notches, is far more than the strip's width needs to
    // return to the first tab.
    QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120 * 40),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
    EXPECT_LT(strip->visibleArea().left(), before.left());
    EXPECT_TRUE(strip->visibleArea().contains(strip->entry(0)->geometry()));

    // The list names every tab and switches to the one chosen; the switch brings it into view.
    strip->scrollRightButton()->click();
    // Emitting aboutToShow fills the list menu without popping it up.
    emit strip->listMenu()->aboutToShow();
    const QList<QAction*> actions = strip->listMenu()->actions();
    ASSERT_EQ(actions.size(), 14);
    EXPECT_EQ(actions[3]->text(), "a-rather-long-file-name-03.json");
    // Only the action for the active tab, index 13, is checked.
    for (int i = 0; i < 14; ++i) // the active tab, the last one opened, alone is marked
        EXPECT_EQ(actions[i]->isChecked(), i == 13) << i;
    actions[3]->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_shell->activeIndex(), 3);
    EXPECT_TRUE(strip->visibleArea().contains(strip->entry(3)->geometry()));
}

TEST_F(ShellTest, WindowCloseNamesUpToFiveDirtyTabs)
{
    build();
    QStringList paths;
    for (int i = 0; i < 7; ++i)
        paths << write(QStringLiteral("f%1.json").arg(i), "{\"a\": 1}");
    open(paths);
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(m_shell->tab(i).journal->commit(keyPath("a"), "2").ok);
    answerDialogs(false);
    m_window->close();
    ASSERT_EQ(m_seen.size(), 1u);
    EXPECT_EQ(m_seen[0].text, QStringLiteral("7 files have unsaved changes.\n\u2022 f0.json\n\u2022 f1.json\n"
                                             "\u2022 f2.json\n\u2022 f3.json\n\u2022 f4.json\nand 2 more"));
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(ShellTest, QuittingDuringAParseCancelsIt)
{
    // A document large enough that reading it takes a good while on any machine.
    QByteArray rows = "[";
    for (int i = 0; i < 400000; ++i)
        rows += "{\"id\":" + QByteArray::number(i) + ",\"name\":\"row\",\"tags\":[1,2,3]},";
    rows += "{}]";
    const QString path = write("big.json", rows);
    // The yardstick, measured here: a whole read of the same text.
    QElapsedTimer clock;
    clock.start();
    // A whole in-process read of the same text serves as the time yardstick.
    ASSERT_TRUE(readDocument("big.json", std::string_view(rows.constData(), std::size_t(rows.size()))).store);
    const qint64 wholeRead = clock.elapsed();

    build();
    QSignalSpy progress(&m_shell->loader(), &DocumentLoader::progress);
    m_shell->openPaths({path});
    // The second progress signal marks the start of the parse step.
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress.size() == 2; }, 20000)); // "Parsing big.json …"
    clock.restart();
    m_shell.reset(); // what quitting does
    const qint64 shutdown = clock.elapsed();
    // Shutdown must take less than a quarter of a whole read, plus 40 ms of slack: with an 800 ms
    // read it must finish under 210 ms, so quitting stops the parse instead of waiting for it.
    EXPECT_LT(shutdown * 4, wholeRead + 40) << "shutdown " << shutdown << " ms, whole read " << wholeRead << " ms";
}

// A search made on a worker for one tab lands in that tab's record whatever tab is active when it
// arrives, is marked in its grid without a build, and is shared, not copied, by the record and
// the view. A result for a tab closed meanwhile goes nowhere.
TEST_F(ShellTest, ResultsLandInTheirOwnTabAsSharedValues)
{
    build();
    open({write("a.json", R"({"name": "needle", "other": "hay"})"), write("b.json", R"(["needle", "hay"])")});
    ASSERT_EQ(m_shell->tabCount(), 2);
    m_shell->focusTab(0);
    DocumentTab& a = m_shell->tab(0);
    const TabId aId = a.id;
    const TabId bId = m_shell->tab(1).id;
    // Each search runs off the GUI thread and posts its result back to the shell.
    auto searchAndPost = [this](const DocumentStore& store, TabId id, bool* delivered) {
        // The worker takes the store by reference and is joined before the lambda returns, so the
        // reference stays valid; the result still reaches the shell only later, through the queued
        // call.
        std::thread worker([&, id, delivered] {
            MatchSetPtr result = SearchRun(store, std::string_view("needle")).runToEnd();
            QMetaObject::invokeMethod(m_shell.get(), [this, id, delivered, result] {
                *delivered = m_shell->deliverFind(id, FindReport::search(result));
            }, Qt::QueuedConnection);
        });
        worker.join();
    };
    bool delivered = false;
    searchAndPost(*a.store, aId, &delivered);
    // Tab b is focused before the event loop runs, so a's result arrives while another tab is
    // active.
    m_shell->focusTab(1); // the result arrives while another tab is active
    GridView* gridA = gridOf(a);
    ASSERT_NE(gridA, nullptr);
    // The build count is recorded to show that marking the result does not rebuild the grid.
    const std::uint64_t builds = gridA->buildCount();
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 5000));
    ASSERT_NE(a.searchResult, nullptr);
    EXPECT_EQ(a.searchResult->size(), 1u);
    EXPECT_EQ(m_shell->tab(1).searchResult, nullptr);
    // Pointer equality shows the view and the tab record share one result.
    EXPECT_EQ(gridA->marks().matches.get(), a.searchResult.get());
    EXPECT_EQ(gridA->buildCount(), builds);

    m_shell->focusTab(0);
    EXPECT_EQ(gridA->marks().matches.get(), a.searchResult.get()); // the switch copied nothing
    const QRect cell = gridA->locateCell(test_keys::idOf(*a.store, R"(["name"])")).value_or(QRect());
    ASSERT_FALSE(cell.isEmpty());
    const QImage image = gridA->viewport()->grab().toImage();
    // The palette is chosen to match the shell's current theme.
    const ViewPalette& palette = m_shell->theme() == Theme::Dark ? ViewPalette::dark() : ViewPalette::light();
    // A pixel 4 points inside the right edge of the "name" cell must be drawn in the palette's hit
    // colour.
    EXPECT_EQ(image.pixelColor(cell.right() - 4 - gridA->horizontalScrollBar()->value(),
                               cell.center().y() - gridA->verticalScrollBar()->value()),
              palette.hit);

    // Tab b closes before its result arrives.
    bool deliveredToB = true;
    searchAndPost(*m_shell->tab(1).store, bId, &deliveredToB);
    m_shell->closeTab(1);
    ASSERT_EQ(m_shell->tabCount(), 1);
    // Processing events runs the queued delivery, which now arrives after tab b has closed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(deliveredToB);
    EXPECT_EQ(m_shell->tab(0).searchResult.get(), a.searchResult.get());

    const ValidationResultPtr problems = test_keys::problemsAt(*a.store, {{R"(["other"])", "must be a number"}});
    // Validation results are delivered straight to tab a; the grid shares the pointer, and the
    // tooltip of the "other" box is the problem's message.
    EXPECT_TRUE(m_shell->deliverValidation(aId, problems));
    EXPECT_EQ(gridA->marks().problems.get(), problems.get());
    EXPECT_EQ(gridA->tooltipOf(gridA->displayList().boxes()[std::size_t(
                  gridA->displayList().locate(test_keys::idOf(*a.store, R"(["other"])")))]),
              QStringLiteral("must be a number"));
}

TEST_F(ShellTest, PopupsCloseWhenTheTabChangesAndGoWithTheirTab)
{
    build();
    open({write("a.json", "{\"a\": 1}"), write("b.json", "[1, 2]")});
    ASSERT_EQ(m_shell->activeIndex(), 1);
    QWidget* grid = gridOf(m_shell->tab(1));
    // The popup is a child of tab b's grid.
    QPointer<FloatingPopup> popup = new FloatingPopup(grid, QAccessible::PopupMenu, QStringLiteral("menu"));
    popup->setFixedSize(120, 80);
    popup->popupAt(grid->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(popup->isVisible());
    m_shell->focusTab(0);
    // Changing the active tab hides the popup.
    EXPECT_FALSE(popup->isVisible());
    m_shell->focusTab(1);
    popup->popupAt(grid->mapToGlobal(QPoint(10, 10)));
    // Closing tab b deletes its grid once deferred deletes run, taking the child popup with it, so
    // the QPointer becomes null.
    m_shell->closeTab(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
}
