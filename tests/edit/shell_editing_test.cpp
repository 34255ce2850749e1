// Editing and saving wired into the real shell and host: double-click, the cell editor, the
// toolbar's Save / Undo state, the real confirmation dialog and tab switches.
#include "edit/shell_editing.h"
#include "edit_fixture.h"
#include "shell/application_shell.h"
#include "shell/shell_toolbar.h"
#include "support/shell_fixture.h"
#include "support/sanitizers.h"
#include "views/grid_view.h"

#include <QLineEdit>
#include <QProcess>
#include <QToolButton>
#include <QSignalSpy>

#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace zendrel::testing {
namespace {

// The toolbar's buttons by the id of their command.
namespace B {
// Ids for the toolbar's button() lookup; the same words are passed as strings to runCommand, as in
// "save".
const QString Open = "open", Save = "save", Undo = "undo", Redo = "redo", ExpandAll = "expandall",
              CollapseAll = "collapseall", Search = "find", Query = "query", Explain = "explain",
              Validate = "validate", Grid = "grid", Tree = "tree", Flat = "flat", Help = "help", Theme = "theme";
} // namespace B

// install() must run first in each test: doubleClick, waitForSave and saveOverConflict all
// dereference m_editing, which only install() sets.
class ShellEditingTest : public ShellTest {
protected:
    // Builds the shell, then fetches its ShellEditing feature and keeps it for the other helpers.
    ShellEditing& install()
    {
        build();
        m_editing = m_shell->feature<ShellEditing>();
        return *m_editing;
    }

    // Double-clicks the centre of the value cell whose display-list key equals the path's key and
    // returns the editor that opened. It returns null when there is no grid, no such cell (both
    // reported as failures) or no editor opened, as for a read-only document.
    CellEditor* doubleClick(const Path& path)
    {
        GridView* grid = activeGrid();
        EXPECT_NE(grid, nullptr);
        if (!grid)
            return nullptr;
        // The cell is looked up in the grid's display list, so the click lands wherever layout
        // placed it.
        for (const DisplayBox& box : grid->displayList().boxes()) {
            if (box.kind == BoxKind::ValueCell && grid->displayList().keyOf(box) == pathKey(path)) {
                grid->doubleClickAt(box.rect.center());
                // Null is a valid result here: the JSON Lines test expects a double-click to open
                // no editor.
                return m_editing->editors().current();
            }
        }
        ADD_FAILURE() << "no value cell for " << pathKey(path);
        return nullptr;
    }

    // Return commits the edit; the first test checks that the editor is then gone from
    // editors().current().
    void enter(CellEditor* editor, const QString& text)
    {
        editor->input()->setText(text);
        QTest::keyClick(editor->input(), Qt::Key_Return);
    }

    // True once the save controller emits finished, false after 20 seconds without it.
    bool waitForSave()
    {
        QSignalSpy spy(&m_editing->saves(), &SaveController::finished);
        return spy.wait(20000);
    }

    QToolButton* button(const QString& which) { return m_shell->toolbar()->button(which); }

    // Saves an edit of a file another program changed, answering the question with `overwrite`.
    void saveOverConflict(bool overwrite)
    {
        install();
        const QString path = write("c.json", "[1]");
        open({path});
        enter(doubleClick({PathSegment::ofIndex(0)}), "2");
        // Rewriting the file after it was opened makes the save find it changed on disk and raise
        // the confirmation dialog.
        write("c.json", "[100, 200]");
        // The answer is queued before the save starts, so the real dialog is answered as soon as
        // it appears; true picks "Overwrite".
        answerDialogs(overwrite);
        m_shell->runCommand("save");
        ASSERT_TRUE(waitForSave());
        ASSERT_EQ(m_seen.size(), 1u);
        EXPECT_EQ(m_seen[0].title, "File changed on disk");
        EXPECT_EQ(m_seen[0].text, "c.json was modified by another program since you opened it.");
        EXPECT_EQ(m_seen[0].confirmLabel, "Overwrite");
        // Overwriting writes the edited "[2]" and clears dirty with a "Saved" toast; cancelling
        // keeps the other program's bytes, the tab stays dirty and no toast is shown.
        EXPECT_EQ(test::readBytes(path), overwrite ? "[2]" : "[100, 200]");
        EXPECT_EQ(m_shell->activeTab()->isDirty(), !overwrite);
        EXPECT_EQ(toastTexts(), overwrite ? std::vector<QString>{"Saved"} : std::vector<QString>{});
    }

    ShellEditing* m_editing = nullptr;
};

TEST_F(ShellEditingTest, EditSaveAndUndoStateThroughTheToolbar)
{
    install();
    const QString path = write("a.json", "{\n  \"n\": 1.0,\n  \"s\": \"x\"\n}\n");
    open({path});
    // A freshly opened document has nothing to save.
    EXPECT_FALSE(button(B::Save)->isEnabled());

    CellEditor* editor = doubleClick({PathSegment::ofKey("n")});
    ASSERT_NE(editor, nullptr);
    // The editor shows the number as "1" although the file spells it 1.0.
    EXPECT_EQ(editor->input()->text(), "1");
    // The quotes make the new value the JSON string "1", which the saved text shows as "\"1\"".
    enter(editor, "\"1\"");
    EXPECT_EQ(m_editing->editors().current(), nullptr);
    DocumentTab& tab = *m_shell->activeTab();
    EXPECT_TRUE(tab.isDirty());
    EXPECT_TRUE(button(B::Save)->isEnabled());
    EXPECT_TRUE(button(B::Undo)->isEnabled());
    EXPECT_TRUE(m_shell->toolbar()->dirtyDot()->isVisibleTo(m_shell->toolbar()));

    button(B::Save)->click();
    // While the save runs, the button reads "Saving…" and is disabled.
    EXPECT_EQ(button(B::Save)->text(), "Saving\u2026");
    EXPECT_FALSE(button(B::Save)->isEnabled());
    ASSERT_TRUE(waitForSave());
    // Only the edited member changes; the file's indentation, the other member and the trailing
    // newline are written back as they were.
    EXPECT_EQ(test::readBytes(path), "{\n  \"n\": \"1\",\n  \"s\": \"x\"\n}\n");
    EXPECT_EQ(toastTexts(), std::vector<QString>{"Saved"});
    EXPECT_EQ(button(B::Save)->text(), "Save");
    EXPECT_FALSE(button(B::Save)->isEnabled());
    // After the save Undo and Redo are both disabled, so the save leaves no edit history to step
    // through.
    EXPECT_FALSE(button(B::Undo)->isEnabled());
    EXPECT_FALSE(button(B::Redo)->isEnabled());
    EXPECT_FALSE(m_shell->toolbar()->dirtyDot()->isVisibleTo(m_shell->toolbar()));
}

TEST_F(ShellEditingTest, ConflictCancelledKeepsTheEdits)
{
    saveOverConflict(false);
}

TEST_F(ShellEditingTest, ConflictOverwrittenSaves)
{
    saveOverConflict(true);
}

TEST_F(ShellEditingTest, TabSwitchClosesTheEditorAndSavesFinishInTheBackground)
{
    install();
    const QString first = write("one.json", "{\"v\": 1}");
    const QString second = write("two.json", "{\"v\": 2}");
    open({first, second});
    ASSERT_EQ(m_shell->tabCount(), 2);

    m_shell->focusTab(0);
    CellEditor* editor = doubleClick({PathSegment::ofKey("v")});
    ASSERT_NE(editor, nullptr);
    // The spy records whether the editor is closed by the tab switch.
    QSignalSpy closed(editor, &CellEditor::closed);
    // Text is typed but never committed with Return.
    editor->input()->setText("5");
    m_shell->focusTab(1);
    EXPECT_EQ(closed.count(), 1);
    // Switching tabs closed the editor without committing its text, so tab 0 stays clean.
    EXPECT_FALSE(m_shell->tab(0).isDirty());

    m_shell->focusTab(0);
    enter(doubleClick({PathSegment::ofKey("v")}), "5");
    m_shell->runCommand("save");
    // live() follows the active tab: it reports tab 0's save only while tab 0 is shown.
    EXPECT_TRUE(m_shell->live().saving);
    m_shell->focusTab(1); // the reply arrives while the other tab is active
    // Tab 1 is not saving, so the toolbar goes back to "Save" although tab 0's save is still
    // running.
    EXPECT_FALSE(m_shell->live().saving);
    EXPECT_EQ(button(B::Save)->text(), "Save");
    ASSERT_TRUE(waitForSave());
    EXPECT_EQ(test::readBytes(first), "{\"v\": 5}");
    EXPECT_FALSE(m_shell->tab(0).isDirty());
    // The finished save clears tab 0's own dirty and saving state although tab 0 was not active
    // when it ended.
    EXPECT_FALSE(m_shell->tab(0).saving);
    m_shell->focusTab(0);
    EXPECT_FALSE(m_shell->live().saving);
    EXPECT_FALSE(button(B::Undo)->isEnabled());
}

TEST_F(ShellEditingTest, JsonLinesDocumentShowsTheReadOnlyToast)
{
    install();
    open({write("log.jsonl", "{\"a\":1}\n{\"a\":2}\n")});
    // Index 1, key "a" is the value on the second line; double-clicking it opens no editor, and
    // the toast says why.
    EXPECT_EQ(doubleClick({PathSegment::ofIndex(1), PathSegment::ofKey("a")}), nullptr);
    EXPECT_EQ(toastTexts(), std::vector<QString>{"Opened read-only (JSON Lines / log). Editing is disabled."});
}

// Opening a document that memory cannot hold, in a child process running the test below under
// an address-space limit: the test process itself keeps its own.
TEST(ShellMemory, NotEnoughMemoryToOpenLeavesTheOtherTabsEdits)
{
    // The address-space limit cannot be used under AddressSanitizer, so the test is skipped there.
    if (kAddressSanitizer)
        GTEST_SKIP() << kNoLimitUnderSanitizer;
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // This variable is what lets the child test run; in any process without it the child test
    // skips itself.
    environment.insert(QStringLiteral("ZENDREL_MEMORY_LIMITED_CHILD"), QStringLiteral("1"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Runs this same test binary again, limited to the child test.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ShellEditingTest.NotEnoughMemoryToOpenChild")});
    ASSERT_TRUE(child.waitForFinished(180000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // A skipped child would also exit with 0, so the summary line proves the child test actually
    // ran and passed.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST_F(ShellEditingTest, NotEnoughMemoryToOpenChild)
{
    if (!qEnvironmentVariableIsSet("ZENDREL_MEMORY_LIMITED_CHILD"))
        GTEST_SKIP() << "runs in the child process of ShellMemory.NotEnoughMemoryToOpenLeavesTheOtherTabsEdits";
    install();
    const QString small = write("small.json", "[1]");
    open({small});
    // A dirty edit in another tab, which must survive both failed opens.
    enter(doubleClick({PathSegment::ofIndex(0)}), "2");
    ASSERT_TRUE(m_shell->activeTab()->isDirty());

    // Eight million values in 16 MB of text: the text fits under the limit, its values do not.
    QByteArray dense("[");
    // The text is "[" plus "1" plus 7,999,999 times ",1" plus "]", 16,000,001 bytes, under the
    // 16,777,216 reserved.
    dense.reserve(16 << 20);
    for (int i = 0; i < 8000000; ++i)
        dense.append(i ? ",1" : "1");
    dense.append(']');
    const QString big = write("dense.json", dense);
    // The buffer is freed before measuring, so it does not count against the limit.
    dense.clear();
    dense.squeeze();
    std::ifstream status("/proc/self/status");
    std::string line;
    std::size_t used = 0;
    while (std::getline(status, line))
        if (line.rfind("VmSize:", 0) == 0)
            used = std::stoull(line.substr(7)) * 1024;
    ASSERT_GT(used, 0u);
    // The limit is the current address space plus 96 MiB and applies to everything the child does
    // afterwards.
    const rlim_t limit = used + (96 << 20);
    rlimit lowered{limit, limit};
    // Soft and hard limits are both lowered, and an unprivileged process cannot raise its hard
    // limit again.
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);

    open({big});
    EXPECT_EQ(toastTexts(), std::vector<QString>{"Open failed: Not enough memory to open dense.json"});
    // A file whose text alone is too big fails in the reading worker, with the same words.
    const QString huge = write("huge.json", QByteArray());
    // Extends the empty file to 1 GiB without writing data, far beyond the 96 MiB of headroom.
    ASSERT_EQ(truncate(huge.toLocal8Bit().constData(), off_t(1) << 30), 0);
    // True confirms the size warning, so the open goes ahead to the reading worker.
    answerDialogs(true); // open it despite its size
    open({huge});
    EXPECT_EQ(toastTexts(), (std::vector<QString>{"Open failed: Not enough memory to open dense.json",
                                                  "Open failed: Not enough memory to open huge.json"}));
    // Neither failed open left a tab behind.
    ASSERT_EQ(m_shell->tabCount(), 1);
    DocumentTab* tab = m_shell->activeTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->fileName, "small.json");
    EXPECT_TRUE(tab->isDirty());
    // The edit is whole: it saves.
    m_shell->runCommand("save");
    ASSERT_TRUE(waitForSave());
    EXPECT_EQ(test::readBytes(small), "[2]");
}

} // namespace
} // namespace zendrel::testing
