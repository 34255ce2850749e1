// Editing and saving wired into the real shell and host: double-click, the cell editor, the
// toolbar's Save / Undo state, the real confirmation dialog and tab switches.
#include "edit/shell_editing.h"
#include "edit_fixture.h"
#include "shell/application_shell.h"
#include "shell/shell_toolbar.h"
#include "shell/shell_fixture.h"
#include "views/grid_view.h"

#include <QLineEdit>
#include <QToolButton>
#include <QSignalSpy>

namespace zendrel::testing {
namespace {

using B = ToolbarButton;

class ShellEditingTest : public ShellTest {
protected:
    ShellEditing& install()
    {
        build();
        m_editing = new ShellEditing(*m_shell);
        return *m_editing;
    }

    CellEditor* doubleClick(const Path& path)
    {
        GridView* grid = m_shell->activeGridView();
        EXPECT_NE(grid, nullptr);
        if (!grid)
            return nullptr;
        for (const DisplayBox& box : grid->displayList().boxes()) {
            if (box.kind == BoxKind::ValueCell && grid->displayList().keyOf(box) == pathKey(path)) {
                grid->doubleClickAt(box.rect.center());
                return m_editing->editors().current();
            }
        }
        ADD_FAILURE() << "no value cell for " << pathKey(path);
        return nullptr;
    }

    void enter(CellEditor* editor, const QString& text)
    {
        editor->input()->setText(text);
        QTest::keyClick(editor->input(), Qt::Key_Return);
    }

    bool waitForSave()
    {
        QSignalSpy spy(&m_editing->saves(), &SaveController::finished);
        return spy.wait(20000);
    }

    QToolButton* button(B which) { return m_shell->toolbar()->button(which); }

    // Saves an edit of a file another program changed, answering the question with `overwrite`.
    void saveOverConflict(bool overwrite)
    {
        install();
        const QString path = write("c.json", "[1]");
        open({path});
        enter(doubleClick({PathSegment::ofIndex(0)}), "2");
        write("c.json", "[100, 200]");
        answerDialogs(overwrite);
        m_shell->save();
        ASSERT_TRUE(waitForSave());
        ASSERT_EQ(m_seen.size(), 1u);
        EXPECT_EQ(m_seen[0].title, "File changed on disk");
        EXPECT_EQ(m_seen[0].text, "c.json was modified by another program since you opened it.");
        EXPECT_EQ(m_seen[0].confirmLabel, "Overwrite");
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
    EXPECT_FALSE(button(B::Save)->isEnabled());

    CellEditor* editor = doubleClick({PathSegment::ofKey("n")});
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->input()->text(), "1");
    enter(editor, "\"1\"");
    EXPECT_EQ(m_editing->editors().current(), nullptr);
    DocumentTab& tab = *m_shell->activeTab();
    EXPECT_TRUE(tab.isDirty());
    EXPECT_TRUE(button(B::Save)->isEnabled());
    EXPECT_TRUE(button(B::Undo)->isEnabled());
    EXPECT_TRUE(m_shell->toolbar()->dirtyDot()->isVisibleTo(m_shell->toolbar()));

    button(B::Save)->click();
    EXPECT_EQ(button(B::Save)->text(), "Saving\u2026");
    EXPECT_FALSE(button(B::Save)->isEnabled());
    ASSERT_TRUE(waitForSave());
    EXPECT_EQ(test::readBytes(path), "{\n  \"n\": \"1\",\n  \"s\": \"x\"\n}\n");
    EXPECT_EQ(toastTexts(), std::vector<QString>{"Saved"});
    EXPECT_EQ(button(B::Save)->text(), "Save");
    EXPECT_FALSE(button(B::Save)->isEnabled());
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
    QSignalSpy closed(editor, &CellEditor::closed);
    editor->input()->setText("5");
    m_shell->focusTab(1);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(m_shell->tab(0).isDirty());

    m_shell->focusTab(0);
    enter(doubleClick({PathSegment::ofKey("v")}), "5");
    m_shell->save();
    EXPECT_TRUE(m_shell->live().saving);
    m_shell->focusTab(1); // the reply arrives while the other tab is active
    EXPECT_FALSE(m_shell->live().saving);
    EXPECT_EQ(button(B::Save)->text(), "Save");
    ASSERT_TRUE(waitForSave());
    EXPECT_EQ(test::readBytes(first), "{\"v\": 5}");
    EXPECT_FALSE(m_shell->tab(0).isDirty());
    EXPECT_FALSE(m_shell->tab(0).saving);
    m_shell->focusTab(0);
    EXPECT_FALSE(m_shell->live().saving);
    EXPECT_FALSE(button(B::Undo)->isEnabled());
}

TEST_F(ShellEditingTest, JsonLinesDocumentShowsTheReadOnlyToast)
{
    install();
    open({write("log.jsonl", "{\"a\":1}\n{\"a\":2}\n")});
    EXPECT_EQ(doubleClick({PathSegment::ofIndex(1), PathSegment::ofKey("a")}), nullptr);
    EXPECT_EQ(toastTexts(), std::vector<QString>{"Opened read-only (JSON Lines / log). Editing is disabled."});
}

} // namespace
} // namespace zendrel::testing
