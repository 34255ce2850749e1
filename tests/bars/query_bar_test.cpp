// The query bar in the real window: Enter runs and then steps, a parse error keeps the result in
// force, Find closes the bar and resets its mode, the Ask mode and its default handlers, the help
// popover, and its state leaving and entering tabs and following edits.
#include "support/shell_fixture.h"

#include "bars/query_bar.h"
#include "bars/query_help_popover.h"
#include "bars/resize_grip.h"
#include "bars/search_bar.h"
#include "shell/help_dialog.h"
#include "shell/shell_status_bar.h"

#include <QAccessible>

using namespace zendrel;

namespace {

// Row i has status ERROR when i % 3 == 0. Nine rows give ids 0, 3 and 6, three matches; three rows
// give only id 0. The "other" object carries a status too but sits outside rows, so kErrors never
// reaches it.
QByteArray rowsJson(int n)
{
    QByteArray json = "{\"rows\": [";
    for (int i = 0; i < n; ++i)
        json += (i ? "," : "") + QByteArray("{\"id\": ") + QByteArray::number(i) + ", \"status\": \""
            + (i % 3 ? "OK" : "ERROR") + "\"}";
    return json + "], \"other\": {\"status\": \"OK\"}}";
}

const char* const kErrors = R"($.rows[?(@.status=="ERROR")])";

class QueryBarTest : public zendrel::testing::ShellTest {
protected:
    QueryBar& bar() { return *m_shell->feature<QueryBar>(); }
    void enter(Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(bar().input(), Qt::Key_Return, modifiers); }
    // The lambda polls until the run ends, for at most 10 seconds, and the wait returns false on
    // timeout.
    bool waitForRun() { return QTest::qWaitFor([&] { return !bar().running(); }, 10000); }
};

TEST_F(QueryBarTest, EnterRunsTheQueryThenStepsToTheFirstAndShiftEnterToTheLast)
{
    build();
    DocumentTab& tab = openDocument("rows.json", rowsJson(9));
    m_shell->structuralQuery();
    EXPECT_TRUE(bar().input()->hasFocus());
    bar().input()->setText(kErrors);
    enter();
    // The run is asynchronous: right after Enter the count already says it is searching, before
    // any result exists.
    EXPECT_EQ(bar().count()->text(), "Searching\u2026");
    ASSERT_TRUE(waitForRun());
    ASSERT_NE(tab.queryResult, nullptr);
    EXPECT_EQ(tab.queryResult->size(), 3u);
    EXPECT_EQ(bar().count()->text(), "query: 3 matches");
    ASSERT_NE(tab.grid.view.filter, nullptr);
    EXPECT_TRUE(tab.grid.view.filter->subtrees()) << "a query always filters";

    // Enter with the text unchanged steps through the matches instead of running again, starting
    // from index 0 and showing it 1-based.
    enter();
    EXPECT_EQ(tab.currentMatch, 0);
    EXPECT_EQ(bar().count()->text(), "1 / 3");
    // Shift+Enter steps backwards from the first match to the last, index 2. The status bar shows
    // the same 1-based count.
    enter(Qt::ShiftModifier);
    EXPECT_EQ(tab.currentMatch, 2);
    EXPECT_EQ(m_shell->statusBar()->countLabel()->text(), "3 / 3");

    // Another text runs again; the run button always runs.
    bar().input()->setText("$.rows[0]");
    enter();
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(tab.queryResult->size(), 1u);
    // A new run resets the current match to -1 until Enter steps again.
    EXPECT_EQ(tab.currentMatch, -1);
    // Unlike Enter, the run button starts a new run even though the text has not changed.
    bar().runButton()->click();
    EXPECT_TRUE(bar().running());
    ASSERT_TRUE(waitForRun());
}

TEST_F(QueryBarTest, AQueryThatDoesNotParseShowsItsErrorAndKeepsTheResultInForce)
{
    build();
    DocumentTab& tab = openDocument("rows.json", rowsJson(9));
    m_shell->structuralQuery();
    bar().input()->setText(kErrors);
    enter();
    ASSERT_TRUE(waitForRun());
    const MatchSetPtr result = tab.queryResult;
    const auto filter = tab.grid.view.filter;

    bar().input()->setText("$[1,2]");
    enter();
    // The parse error replaces the count text and sets the "error" property, but the result, the
    // filter, the marks and lastQuery all stay as the kErrors run left them.
    EXPECT_EQ(bar().count()->text(), "col 4: Not supported in this version: union selectors");
    EXPECT_TRUE(bar().count()->property("error").toBool());
    EXPECT_EQ(tab.queryResult, result);
    EXPECT_EQ(tab.grid.view.filter, filter);
    EXPECT_EQ(activeGrid()->marks().matches, result);
    EXPECT_EQ(tab.queryBar.lastQuery, kErrors);
    // Refreshing the commands must not overwrite the error text with a count.
    m_shell->updateCommands();
    EXPECT_EQ(bar().count()->text(), "col 4: Not supported in this version: union selectors");

    // Trimming takes spaces and tabs only; blanks alone clear the result.
    bar().input()->setText(" \t ");
    enter();
    EXPECT_EQ(tab.queryResult, nullptr);
    EXPECT_EQ(tab.grid.view.filter, nullptr);
    // A text of only blanks clears the result and the filter and leaves the count empty, with no
    // error set.
    EXPECT_EQ(bar().count()->text(), "");
    EXPECT_FALSE(bar().count()->property("error").toBool());
}

TEST_F(QueryBarTest, FindClosesTheQueryBarClearingItsResultAndItsAskMode)
{
    build();
    DocumentTab& tab = openDocument("rows.json", rowsJson(9));
    int closes = 0;
    bar().setCloseHandler([&] { ++closes; });
    m_shell->structuralQuery();
    bar().input()->setText(kErrors);
    enter();
    ASSERT_TRUE(waitForRun());
    bar().askModeButton()->click();
    EXPECT_EQ(bar().mode(), QueryBar::Mode::Ask);

    // Find closes the query bar and calls its close handler once. It clears the result and the
    // filter, resets the bar to Query mode with an empty input, and opens the search bar empty and
    // focused.
    m_shell->find();
    EXPECT_FALSE(tab.queryBar.open);
    EXPECT_EQ(tab.queryResult, nullptr);
    EXPECT_EQ(tab.grid.view.filter, nullptr);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(bar().mode(), QueryBar::Mode::Query);
    EXPECT_TRUE(bar().input()->text().isEmpty());
    SearchBar* search = m_shell->feature<SearchBar>();
    EXPECT_TRUE(tab.searchBar.open);
    EXPECT_TRUE(search->input()->text().isEmpty());
    EXPECT_TRUE(search->input()->hasFocus());
}

TEST_F(QueryBarTest, TheAskModeChangesTheInputAndItsButtonsAndAsksTheHandler)
{
    build();
    DocumentTab& tab = openDocument("rows.json", rowsJson(3));
    m_shell->structuralQuery();
    EXPECT_EQ(bar().input()->placeholderText(), "$.rows[?(@.status==\"ERROR\")]");
    EXPECT_EQ(bar().runButton()->text(), "Run");
    EXPECT_EQ(bar().runButton()->toolTip(), "Run query (Enter)");
    EXPECT_FALSE(bar().previewButton()->isVisibleTo(bar().widget()));
    bar().input()->setText("rows with errors");
    bar().askModeButton()->click();
    EXPECT_EQ(bar().input()->text(), "rows with errors") << "the text stays";
    EXPECT_TRUE(bar().input()->hasFocus());
    EXPECT_EQ(bar().input()->placeholderText(), "e.g. error rows where status is ERROR");
    EXPECT_EQ(bar().runButton()->text(), "Ask");
    EXPECT_EQ(bar().runButton()->toolTip(), "Ask in English (Enter)");
    EXPECT_TRUE(bar().previewButton()->isVisibleTo(bar().widget()));
    // The preview button is shown only in Ask mode.
    EXPECT_EQ(bar().previewButton()->toolTip(), "Preview what's sent to Anthropic");

    // Without Ask in English installed and without a key: the key is asked for, nothing is sent.
    enter();
    // With no ask handler installed and no key set, Enter only raises a toast, and the result
    // stays null.
    EXPECT_EQ(toastTexts().back(), "Set an Anthropic API key first.");
    EXPECT_EQ(tab.queryResult, nullptr);
    std::vector<std::pair<QString, std::optional<TabId>>> asked;
    int previews = 0;
    bar().setAskHandler([&](const QString& request, std::optional<TabId> asking) { asked.emplace_back(request, asking); });
    bar().setPreviewHandler([&] { ++previews; });
    enter();
    bar().runButton()->click();
    bar().previewButton()->click();
    // Enter and the run button each ask once, so two requests arrive, each with the asking tab's
    // id. The preview button calls its own handler instead.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].first, "rows with errors");
    EXPECT_EQ(asked[0].second, tab.id);
    EXPECT_EQ(previews, 1);

    // What Ask in English hands back: run, or show the attempt.
    bar().runGenerated(kErrors);
    EXPECT_EQ(bar().mode(), QueryBar::Mode::Query);
    ASSERT_TRUE(waitForRun());
    EXPECT_EQ(tab.queryResult->size(), 1u);
    // showAttempt puts the text and its error into the bar and focuses the input, but starts no
    // run, so the previous result stays.
    bar().showAttempt("$.rows[", "col 8: unterminated [ selector");
    EXPECT_EQ(bar().input()->text(), "$.rows[");
    EXPECT_EQ(bar().count()->text(), "col 8: unterminated [ selector");
    EXPECT_TRUE(bar().count()->property("error").toBool());
    EXPECT_TRUE(bar().input()->hasFocus());
    EXPECT_EQ(tab.queryResult->size(), 1u) << "nothing runs";
}

TEST_F(QueryBarTest, TheHelpPopoverFloatsUnderItsButtonAndLeadsToTheHelpDialog)
{
    build();
    m_window->resize(900, 500);
    m_shell->structuralQuery();
    QCoreApplication::processEvents();
    bar().helpButton()->click();
    QueryHelpPopover* popover = bar().helpPopover();
    ASSERT_NE(popover, nullptr);
    ASSERT_TRUE(popover->isVisible());
    const QRect button(bar().helpButton()->mapTo(m_window.get(), QPoint(0, 0)), bar().helpButton()->size());
    const QRect placed(popover->mapTo(m_window.get(), QPoint(0, 0)), popover->size());
    EXPECT_GE(placed.width(), QueryHelpPopover::kMinWidth);
    EXPECT_LE(placed.width(), QueryHelpPopover::kMaxWidth);
    // The height is capped at six tenths of the window. With the 500-pixel window here, that is at
    // most 300 pixels.
    EXPECT_LE(placed.height(), m_window->height() * 6 / 10);
    // QRect::bottom() is top + height - 1, so bottom() + 1 is the first row below the button, and
    // the popover starts kGap below that.
    EXPECT_EQ(placed.top(), button.bottom() + 1 + QueryHelpPopover::kGap);
    // Pulled back so that it ends 4 pixels inside the window's right edge.
    EXPECT_EQ(placed.left(), std::min(button.left(), m_window->width() - 4 - placed.width()));
    // The label holds rich text, so ">" in the example appears escaped as &gt;.
    EXPECT_NE(popover->findChild<QLabel*>("popoverExamples")->text().indexOf("$.rows[?(@.id&gt;3)]"), -1);

    bar().helpButton()->click(); // a second press closes it
    QCoreApplication::processEvents();
    EXPECT_EQ(bar().helpPopover(), nullptr);

    bar().helpButton()->click();
    QTest::qWait(20); // its closing triggers act from the next turn
    ASSERT_NE(bar().helpPopover(), nullptr);
    // The more-help button closes the popover and opens a HelpDialog in the window.
    bar().helpPopover()->moreHelpButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar().helpPopover(), nullptr);
    EXPECT_NE(m_window->findChild<HelpDialog*>(), nullptr);
}

TEST_F(QueryBarTest, ClosingTheBarClosesItsPopover)
{
    build();
    m_shell->structuralQuery();
    bar().helpButton()->click();
    ASSERT_NE(bar().helpPopover(), nullptr);
    QTest::qWait(20);
    // Escape with the popover open only closes the popover, and the bar stays open.
    QTest::keyClick(bar().input(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar().helpPopover(), nullptr) << "Escape is the popover's";
    EXPECT_TRUE(m_shell->live().queryBar.open);
    bar().helpButton()->click();
    // The close button closes the bar and its popover together.
    bar().closeButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar().helpPopover(), nullptr);
    EXPECT_FALSE(m_shell->live().queryBar.open);
}

TEST_F(QueryBarTest, TheControlsAreNamedAndTheTreeViewDisablesThem)
{
    build();
    openDocument("rows.json", rowsJson(3));
    m_shell->structuralQuery();
    EXPECT_EQ(bar().modeSwitch()->accessibleName(), "Query input mode");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar().queryModeButton())->text(QAccessible::Name), "Structural query mode");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar().askModeButton())->text(QAccessible::Name), "Natural-language Ask mode");
    EXPECT_EQ(bar().queryModeButton()->toolTip(), "Structural query (JSONPath subset)");
    EXPECT_EQ(bar().askModeButton()->toolTip(), "Ask in English");
    EXPECT_TRUE(bar().queryModeButton()->isChecked());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar().helpButton())->text(QAccessible::Name), "Query syntax help");
    EXPECT_EQ(bar().helpButton()->toolTip(), "Query syntax help");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar().grip())->text(QAccessible::Name), "Resize query field");
    // Either the requested font reports fixed pitch, or QFontInfo finds that the font it resolves
    // to is fixed pitch.
    EXPECT_TRUE(bar().input()->font().fixedPitch() || QFontInfo(bar().input()->font()).fixedPitch());

    // In the Tree view the query controls and the grip are disabled, and each control gets the
    // same explanatory tooltip. Help and close stay usable.
    m_shell->switchView(ViewMode::Tree);
    const QString tooltip = "Query works in the Grid and Flat tabs";
    for (QWidget* control : std::initializer_list<QWidget*>{bar().queryModeButton(), bar().askModeButton(), bar().input(),
                                                           bar().previewButton(), bar().runButton(),
                                                           bar().previousButton(), bar().nextButton()}) {
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_EQ(control->toolTip(), tooltip) << control->objectName().toStdString();
    }
    EXPECT_FALSE(bar().grip()->isEnabled());
    EXPECT_TRUE(bar().helpButton()->isEnabled());
    EXPECT_TRUE(bar().closeButton()->isEnabled());
    m_shell->switchView(ViewMode::Grid);
    // Back in the Grid view, the run button gets its normal tooltip again.
    EXPECT_EQ(bar().runButton()->toolTip(), "Run query (Enter)");
}

TEST_F(QueryBarTest, ATabBringsBackItsTextModeCountAndErrorAndAQueryCutShortRunsAgain)
{
    build();
    DocumentTab& first = openDocument("a.json", rowsJson(9));
    m_shell->structuralQuery();
    bar().input()->setText("$[1,2]");
    enter();
    bar().askModeButton()->click();
    openDocument("b.json", R"({"b": 1})");
    // The bar was never opened in the new tab, so it is hidden there, in Query mode, with an empty
    // count.
    EXPECT_FALSE(bar().widget()->isVisibleTo(m_window.get()));
    EXPECT_EQ(bar().mode(), QueryBar::Mode::Query);
    EXPECT_TRUE(bar().count()->text().isEmpty());
    // Going back to the first tab restores its text, its Ask mode and its error, with the error
    // property set.
    m_shell->focusTab(0);
    EXPECT_TRUE(bar().widget()->isVisibleTo(m_window.get()));
    EXPECT_EQ(bar().input()->text(), "$[1,2]");
    EXPECT_EQ(bar().mode(), QueryBar::Mode::Ask);
    EXPECT_EQ(bar().count()->text(), "col 4: Not supported in this version: union selectors");
    EXPECT_TRUE(bar().count()->property("error").toBool());

    bar().queryModeButton()->click();
    bar().input()->setText(kErrors);
    enter(); // the run has not had its first slice yet
    // Leaving the tab before the run's first slice stops it. The 30 ms wait shows that nothing
    // finishes in the background.
    m_shell->focusTab(1);
    EXPECT_FALSE(bar().running());
    QTest::qWait(30);
    EXPECT_EQ(first.queryResult, nullptr);
    m_shell->focusTab(0);
    // On return the query that was cut short starts again and completes with its three matches.
    EXPECT_TRUE(bar().running());
    ASSERT_TRUE(waitForRun());
    ASSERT_NE(first.queryResult, nullptr);
    EXPECT_EQ(first.queryResult->size(), 3u);
}

TEST_F(QueryBarTest, AnEditRunsTheLastQueryAgain)
{
    build();
    DocumentTab& tab = openDocument("rows.json", rowsJson(9));
    m_shell->structuralQuery();
    bar().input()->setText(kErrors);
    enter();
    ASSERT_TRUE(waitForRun());
    // Setting rows[1].status to ERROR adds id 1 to ids 0, 3 and 6, so the result should grow to
    // four.
    ASSERT_TRUE(tab.journal->commit(Path{PathSegment::ofKey("rows"), PathSegment::ofIndex(1), PathSegment::ofKey("status")},
                                    "\"ERROR\"").ok);
    // After the edit is announced, the tab's last query runs again without any key press. The wait
    // allows up to 5 seconds for it.
    m_shell->notifyAfterEdit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tab.queryResult->size() == 4u; }, 5000));
    EXPECT_EQ(bar().count()->text(), "query: 4 matches");
}

TEST_F(QueryBarTest, TheQueryWidthIsBoundedAndPersisted)
{
    {
        // This QSettings lives in its own scope, so it is destroyed, and so written to the file,
        // before build() reads the settings.
        QSettings settings(m_dir.filePath("settings.ini"), QSettings::IniFormat);
        settings.setValue(QueryBar::kWidthKey, "100");
    }
    build();
    m_shell->structuralQuery();
    QCoreApplication::processEvents();
    // The stored 100 is below the minimum, so the width is raised to kMinWidth.
    EXPECT_EQ(bar().input()->width(), QueryBar::kMinWidth);
    bar().grip()->reset();
    QCoreApplication::processEvents();
    EXPECT_LE(bar().input()->width(), QueryBar::kMaxDefaultWidth);
    // A reset takes the row's free width, capped at kMaxDefaultWidth.
    EXPECT_GT(bar().input()->width(), QueryBar::kMinWidth) << "the free width of the row";
    bar().grip()->setAndStore(5000);
    // A request of 5000 is clamped to kMaxWidth, and what is stored is the clamped "900", not
    // 5000.
    EXPECT_EQ(bar().input()->width(), QueryBar::kMaxWidth);
    EXPECT_EQ(m_shell->settings().value(QueryBar::kWidthKey).toString(), "900");
}

} // namespace
