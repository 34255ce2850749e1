// The search bar in the real window: typing runs one search after the typing delay, the count,
// stepping and the filter switch, the persisted width of its input, the tree view disabling it,
// and its state leaving and entering tabs and following edits.
#include "support/shell_fixture.h"

#include "bars/resize_grip.h"
#include "bars/search_bar.h"
#include "shell/shell_status_bar.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QElapsedTimer>
#include <QSettings>

#include <set>

using namespace zendrel;

namespace {

// Builds {"rows": [...]} with n objects whose ids run 0..n-1 and whose tag is "special" only when
// i % 4 == 0, so "special" matches n/4 rows when n is a multiple of 4: 8 rows give 2 matches (ids
// 0 and 4) and 48 rows give 12, the counts the tests below expect.
QByteArray rowsJson(int n)
{
    QByteArray json = "{\"rows\": [";
    // The comma goes before every element but the first, so i == 0 gets none and the array stays
    // valid JSON.
    for (int i = 0; i < n; ++i)
        json += (i ? "," : "") + QByteArray("{\"id\": ") + QByteArray::number(i) + ", \"tag\": \"" + (i % 4 ? "plain" : "special")
            + "\"}";
    return json + "]}";
}

class SearchBarTest : public zendrel::testing::ShellTest {
protected:
    // Every test calls build() before using bar(), since this dereferences the feature that the
    // built shell holds.
    SearchBar& bar() { return *m_shell->feature<SearchBar>(); }
    // Every distinct search result the active tab received, in order.
    void recordResults()
    {
        // commandsUpdated can fire many times for one search, so a result is recorded only when it
        // is non-null and a different pointer from the last one recorded; the count then means
        // distinct result objects, not notifications. m_shell as context ends the connection
        // together with the shell.
        QObject::connect(m_shell.get(), &ApplicationShell::commandsUpdated, m_shell.get(), [this] {
            const MatchSetPtr& result = m_shell->live().searchResult;
            if (result && (m_results.empty() || m_results.back() != result))
                m_results.push_back(result);
        });
    }
    // Requires both a result on the tab and no run in progress, polling for up to 10 s; it returns
    // false on timeout so callers can ASSERT on it.
    bool waitForResult(const DocumentTab& tab)
    {
        return QTest::qWaitFor([&] { return tab.searchResult != nullptr && !bar().running(); }, 10000);
    }
    void typeAndWait(const DocumentTab& tab, const QString& text)
    {
        // setText changes the whole text at once, unlike keyClicks, which sends one key per
        // character.
        bar().input()->setText(text);
        // The fatal ASSERTs here only return from this helper, not from the calling test, so a
        // timeout reports a failure but the test goes on running.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !bar().typing() && !bar().running(); }, 10000));
        ASSERT_NE(tab.searchResult, nullptr);
    }
    std::vector<MatchSetPtr> m_results;
};

TEST_F(SearchBarTest, TypingRunsOneSearchAfterTheLastKeyAndClearingDropsItsFilter)
{
    build();
    // "abc" occurs in the key "abc" and in the values "abcd" and "xabc" but not in "ab", which
    // gives the 3 matches expected below.
    DocumentTab& tab = openDocument("d.json", R"({"abc": 1, "rows": ["abcd", "xabc", "ab"]})");
    recordResults();
    m_shell->find();
    EXPECT_TRUE(bar().input()->hasFocus());
    // The clock starts before the first key so that the elapsed time covers the whole typing
    // delay.
    QElapsedTimer clock;
    clock.start();
    QTest::keyClicks(bar().input(), "abc");
    // Right after the keys the delay is still running, so no result exists yet.
    EXPECT_TRUE(bar().typing());
    EXPECT_EQ(tab.searchResult, nullptr);
    ASSERT_TRUE(waitForResult(tab));
    EXPECT_GE(clock.elapsed(), SearchBar::kTypingDelayMs);
    // Three keystrokes led to a single search for "abc", not one search per key.
    ASSERT_EQ(m_results.size(), 1u) << "one search, for the whole text";
    EXPECT_EQ(tab.searchResult->size(), 3u);
    EXPECT_EQ(tab.searchBar.lastQuery, "abc");
    EXPECT_EQ(bar().count()->text(), "3 matches");

    // Turning the filter on installs a filter on the grid view, so clearing the text below has
    // something to drop.
    bar().filterBox()->click();
    ASSERT_NE(tab.grid.view.filter, nullptr);
    bar().input()->clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.searchResult == nullptr; }, 5000));
    EXPECT_EQ(tab.grid.view.filter, nullptr);
    EXPECT_EQ(bar().count()->text(), "");
}

TEST_F(SearchBarTest, StepsShowThePositionUntilTheNextUpdate)
{
    build();
    DocumentTab& tab = openDocument("rows.json", rowsJson(48));
    m_shell->find();
    typeAndWait(tab, "special");
    EXPECT_EQ(bar().count()->text(), "12 matches");
    // Two steps leave currentMatch at 1; it is zero-based, while the label counts from one, hence
    // "2 / 12".
    bar().nextButton()->click();
    bar().nextButton()->click();
    EXPECT_EQ(tab.currentMatch, 1);
    EXPECT_EQ(bar().count()->text(), "2 / 12");
    EXPECT_EQ(m_shell->statusBar()->countLabel()->text(), "2 / 12");
    // Enter steps on, Shift+Enter back; from the first match back wraps to the last.
    QTest::keyClick(bar().input(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(bar().input(), Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(bar().count()->text(), "12 / 12");
    // A command update replaces the position with the plain total in both the bar and the status
    // bar.
    m_shell->updateCommands();
    EXPECT_EQ(bar().count()->text(), "12 matches");
    EXPECT_EQ(m_shell->statusBar()->countLabel()->text(), "12 matches");
}

TEST_F(SearchBarTest, TheFilterHidesRowsWithoutMatchesWhileTheHighlightsStay)
{
    build();
    DocumentTab& tab = openDocument("rows.json", rowsJson(8));
    m_shell->find();
    typeAndWait(tab, "special");
    GridView* grid = activeGrid();
    // Counts the TableRow boxes in the grid's display list; the bool comparison adds 1 or 0.
    const auto rowCount = [&] {
        int rows = 0;
        for (const DisplayBox& box : grid->displayList().boxes())
            rows += box.kind == BoxKind::TableRow;
        return rows;
    };
    EXPECT_EQ(rowCount(), 8);
    // With the filter on, only the 2 "special" rows of 8 stay laid out; turning it off brings back
    // all 8.
    bar().filterBox()->click();
    EXPECT_TRUE(tab.filterOn);
    EXPECT_EQ(rowCount(), 2);
    bar().filterBox()->click();
    EXPECT_EQ(rowCount(), 8);
    // The grid's highlights still use the same match set object as the tab after the filter goes
    // off.
    EXPECT_EQ(grid->marks().matches, tab.searchResult);
}

TEST_F(SearchBarTest, APersistedWidthIsUsedWhenItIsAWholeNumberWithinTheBounds)
{
    // Through these cases persistedWidth clamps to the bounds ("1000" becomes 600 and "100"
    // becomes 140) and rounds "300.6" to 301. It rejects empty text, text that is not a number, a
    // unit suffix, exponent notation, a leading space, zero and negative numbers, returning no
    // width rather than clamping them.
    const struct {
        const char* stored;
        std::optional<int> width;
    } cases[] = {{"1000", 600}, {"abc", {}}, {"0", {}}, {"12px", {}}, {"-300", {}}, {"300.6", 301}, {"100", 140}, {"", {}},
                 {"1e3", {}}, {" 300", {}}};
    for (const auto& c : cases)
        EXPECT_EQ(ResizeGrip::persistedWidth(c.stored, {SearchBar::kMinWidth, SearchBar::kMaxWidth}), c.width) << c.stored;
    {
        // The inner block destroys the QSettings before build(), and that destructor writes the
        // stored value out to the file.
        QSettings settings(m_dir.filePath("settings.ini"), QSettings::IniFormat);
        settings.setValue(SearchBar::kWidthKey, "1000");
    }
    build();
    m_shell->find();
    // Lets the pending layout run so that the input reports its actual width.
    QCoreApplication::processEvents();
    // The stored "1000" comes out clamped to 600.
    EXPECT_EQ(bar().input()->width(), 600);
    ResizeGrip* grip = bar().grip();
    // Double-clicking the grip removes the stored key and restores kDefaultWidth.
    QTest::mouseDClick(grip, Qt::LeftButton);
    EXPECT_FALSE(m_shell->settings().contains(SearchBar::kWidthKey));
    EXPECT_EQ(bar().input()->width(), SearchBar::kDefaultWidth);
    grip->setFocus();
    QTest::keyClick(grip, Qt::Key_Right);
    EXPECT_EQ(bar().input()->width(), 236);
    EXPECT_EQ(m_shell->settings().value(SearchBar::kWidthKey).toString(), "236");
    // Going from 236 to 172 shows that Shift+Left moves the width by 64 pixels, and that each key
    // step stores the new width.
    QTest::keyClick(grip, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(bar().input()->width(), 172);
    // Backspace resets the width the same way a double-click does, removing the stored key.
    QTest::keyClick(grip, Qt::Key_Backspace);
    EXPECT_FALSE(m_shell->settings().contains(SearchBar::kWidthKey));
}

TEST_F(SearchBarTest, DraggingTheGripSetsTheWidthWithinTheBoundsAndStoresItOnRelease)
{
    build();
    m_shell->find();
    QCoreApplication::processEvents();
    ResizeGrip* grip = bar().grip();
    const QPoint start = grip->rect().center();
    QTest::mousePress(grip, Qt::LeftButton, {}, start);
    // The move event is built by hand so that its button state holds LeftButton, which marks it as
    // part of a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(45, 0)), grip->mapToGlobal(QPointF(start + QPoint(45, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grip, &move);
    // 265 is the starting width plus the 45-pixel move; the width follows the drag at once, but
    // the setting is written only on release.
    EXPECT_EQ(bar().input()->width(), 265);
    EXPECT_FALSE(m_shell->settings().contains(SearchBar::kWidthKey)) << "stored on release";
    // A move 2000 pixels to the right overshoots, and the width stops at kMaxWidth, which is then
    // stored as "600".
    QMouseEvent far(QEvent::MouseMove, QPointF(start + QPoint(2000, 0)), grip->mapToGlobal(QPointF(start + QPoint(2000, 0))),
                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grip, &far);
    QTest::mouseRelease(grip, Qt::LeftButton, {}, start + QPoint(2000, 0));
    EXPECT_EQ(bar().input()->width(), SearchBar::kMaxWidth);
    EXPECT_EQ(m_shell->settings().value(SearchBar::kWidthKey).toString(), "600");

    // Assistive technology reads it as a separator valued between its bounds.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(grip);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Separator);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Resize search field");
    ASSERT_NE(accessible->valueInterface(), nullptr);
    EXPECT_EQ(accessible->valueInterface()->minimumValue().toInt(), SearchBar::kMinWidth);
    EXPECT_EQ(accessible->valueInterface()->maximumValue().toInt(), SearchBar::kMaxWidth);
    EXPECT_EQ(accessible->valueInterface()->currentValue().toInt(), 600);
}

TEST_F(SearchBarTest, TheTreeViewDisablesTheBarWithItsTooltip)
{
    build();
    openDocument("d.json", R"({"a": "x"})");
    m_shell->find();
    const QString tooltip = "Search works in the Grid and Flat tabs";
    m_shell->switchView(ViewMode::Tree);
    // In the Tree view all four controls are disabled and share one tooltip. objectName labels
    // whichever control fails.
    for (QWidget* control : std::initializer_list<QWidget*>{bar().input(), bar().previousButton(), bar().nextButton(),
                                                           bar().filterBox()}) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_EQ(control->toolTip(), tooltip) << control->objectName().toStdString();
    }
    EXPECT_FALSE(bar().grip()->isEnabled());
    EXPECT_EQ(bar().widget()->toolTip(), tooltip);
    // The close button stays enabled, so the bar can still be closed in the Tree view.
    EXPECT_TRUE(bar().closeButton()->isEnabled());
    m_shell->switchView(ViewMode::Grid);
    EXPECT_TRUE(bar().input()->isEnabled());
    // Going back to the Grid view restores each control's own tooltip and clears the shared
    // tooltip on the bar.
    EXPECT_EQ(bar().nextButton()->toolTip(), "Next match");
    EXPECT_EQ(bar().widget()->toolTip(), "");
}

TEST_F(SearchBarTest, LeavingATabKeepsTheBarAndItsResultsWithTheTab)
{
    build();
    DocumentTab& first = openDocument("a.json", rowsJson(8));
    m_shell->find();
    typeAndWait(first, "special");
    bar().filterBox()->click();
    bar().nextButton()->click();
    // Copies of the pointers taken here let the checks after returning show that the same objects
    // came back, not recomputed ones.
    const MatchSetPtr result = first.searchResult;
    const auto filter = first.grid.view.filter;
    // Opening a second tab makes it active, and the bar shows that tab's state: closed, with empty
    // text and no filter.
    DocumentTab& second = openDocument("b.json", R"({"b": 1})");
    EXPECT_FALSE(second.searchBar.open);
    EXPECT_TRUE(bar().input()->text().isEmpty());
    EXPECT_FALSE(bar().filterBox()->isChecked());

    m_shell->focusTab(0);
    // isVisibleTo checks visibility relative to the window itself, whether or not the window is on
    // screen.
    EXPECT_TRUE(bar().widget()->isVisibleTo(m_window.get()));
    EXPECT_EQ(bar().input()->text(), "special");
    EXPECT_TRUE(bar().filterBox()->isChecked());
    EXPECT_EQ(bar().count()->text(), "2 matches");
    EXPECT_EQ(first.searchResult, result);
    EXPECT_EQ(first.grid.view.filter, filter);
    // The step made before leaving (currentMatch 0) survives the round trip as well.
    EXPECT_EQ(first.currentMatch, 0);
    EXPECT_FALSE(bar().running()) << "nothing was cut short: nothing runs again";
}

TEST_F(SearchBarTest, TextTypedBeforeLeavingATabIsSearchedOnReturn)
{
    build();
    DocumentTab& first = openDocument("a.json", rowsJson(8));
    openDocument("b.json", R"({"b": 1})");
    m_shell->focusTab(0);
    m_shell->find();
    // "speci" is only part of the word, and the focus moves before the typing delay ends.
    QTest::keyClicks(bar().input(), "speci");
    m_shell->focusTab(1); // the typing delay had not ended
    // Waiting 50 ms past the delay shows that no search ran for the first tab while it was in the
    // background.
    QTest::qWait(SearchBar::kTypingDelayMs + 50);
    EXPECT_EQ(first.searchResult, nullptr);
    m_shell->focusTab(0);
    // Coming back runs the pending text: "speci" matches the 2 "special" tags of 8 rows.
    ASSERT_TRUE(waitForResult(first));
    EXPECT_EQ(first.searchResult->size(), 2u);

    // A run cut short by closing its tab reports nothing anywhere.
    bar().run("plain");
    EXPECT_TRUE(bar().running());
    m_shell->closeTab(0);
    // The short wait lets a cut-short run deliver whatever it still would; the remaining tab must
    // still show no result.
    QTest::qWait(50);
    EXPECT_FALSE(bar().running());
    EXPECT_EQ(m_shell->activeTab()->searchResult, nullptr);
}

TEST_F(SearchBarTest, AnEditRunsTheSearchAgain)
{
    build();
    DocumentTab& tab = openDocument("rows.json", rowsJson(8));
    m_shell->find();
    typeAndWait(tab, "special");
    ASSERT_EQ(tab.searchResult->size(), 2u);
    // Changes rows[1].tag to the JSON string "special too", which contains "special", so the match
    // count grows from 2 to 3.
    ASSERT_TRUE(tab.journal->commit(Path{PathSegment::ofKey("rows"), PathSegment::ofIndex(1), PathSegment::ofKey("tag")},
                                    "\"special too\"").ok);
    m_shell->notifyAfterEdit();
    // The old result is still non-null, so the wait watches the size until the rerun's result
    // arrives.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.searchResult->size() == 3u; }, 5000));
    EXPECT_EQ(bar().count()->text(), "3 matches");
    // The rerun resets the position to -1, meaning no current match.
    EXPECT_EQ(tab.currentMatch, -1);
}

TEST_F(SearchBarTest, KeysTypedInTheInputStayThereAndEscapeCloses)
{
    build(false); // the window handles Ctrl+W itself until the menu is installed
    DocumentTab& tab = openDocument("d.json", R"({"a": "x"})");
    m_shell->find();
    // Ctrl+W typed in the input must not close the tab, so the tab count stays at 1.
    QTest::keyClick(bar().input(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(m_shell->tabCount(), 1);
    // "x" matches the value "x", so a result exists before Escape.
    QTest::keyClicks(bar().input(), "x");
    ASSERT_TRUE(waitForResult(tab));
    // Escape closes the bar and drops its result, its last query and its text.
    QTest::keyClick(bar().input(), Qt::Key_Escape);
    EXPECT_FALSE(tab.searchBar.open);
    EXPECT_FALSE(bar().widget()->isVisibleTo(m_window.get()));
    EXPECT_EQ(tab.searchResult, nullptr);
    EXPECT_TRUE(tab.searchBar.lastQuery.isEmpty());
    EXPECT_TRUE(bar().input()->text().isEmpty());
}

TEST_F(SearchBarTest, TheControlsAreNamedForAssistiveTechnology)
{
    build();
    m_shell->find();
    EXPECT_EQ(bar().input()->placeholderText(), "Search keys & values\u2026");
    const std::pair<QWidget*, const char*> named[] = {
        {bar().previousButton(), "Previous match"}, {bar().nextButton(), "Next match"}, {bar().closeButton(), "Close (Esc)"}};
    for (const auto& [widget, tooltip] : named)
        EXPECT_EQ(widget->toolTip(), tooltip);
    EXPECT_EQ(bar().previousButton()->text(), "\u2191");
    EXPECT_EQ(bar().nextButton()->text(), "\u2193");
    EXPECT_EQ(bar().filterBox()->text(), "Filter");
    // The filter box is exposed as a CheckBox named "Filter".
    QAccessibleInterface* filter = QAccessible::queryAccessibleInterface(bar().filterBox());
    EXPECT_EQ(filter->role(), QAccessible::CheckBox);
    EXPECT_EQ(filter->text(QAccessible::Name), "Filter");
    // The spoken names match the tooltips except for close, whose name leaves out the "(Esc)"
    // hint.
    const std::pair<QWidget*, const char*> spoken[] = {
        {bar().previousButton(), "Previous match"}, {bar().nextButton(), "Next match"}, {bar().closeButton(), "Close"}};
    for (const auto& [widget, name] : spoken)
        EXPECT_EQ(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), name);
}

} // namespace
