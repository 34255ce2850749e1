// The command layer: toolbar enablement and labels, view switching, the bars' toggles, expand
// and collapse, theme, dialogs and the key bindings before and after the menu is installed.

#include "support/find_runs.h"
#include "support/shell_fixture.h"

#include "core/path.h"
#include "shell/about_dialog.h"
#include "shell/help_dialog.h"
#include "shell/shell_status_bar.h"
#include "shell/shell_toolbar.h"
#include "views/grid_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QToolButton>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace zendrel;
using zendrel::testing::ShellTest;

namespace {

// The toolbar's buttons by the id of their command.
namespace B {
// Ids that toolbar()->button() looks buttons up by. The search button's id is "find", the same id
// the key table binds to Ctrl+F, so B::Search and its command name differ.
const QString Open = "open", Save = "save", Undo = "undo", Redo = "redo", ExpandAll = "expandall",
              CollapseAll = "collapseall", Search = "find", Query = "query", Explain = "explain",
              Validate = "validate", Grid = "grid", Tree = "tree", Flat = "flat", Help = "help", Theme = "theme";
} // namespace B

// Checks only these fifteen ids, so a button added by a feature (such as "extra" below) never
// appears in the result. The tests compare the whole set, so a single button that is on or off
// when it should not be fails the check.
std::set<QString> enabledButtons(ApplicationShell& shell)
{
    std::set<QString> enabled;
    for (const QString& b : {B::Open, B::Save, B::Undo, B::Redo, B::ExpandAll, B::CollapseAll, B::Search, B::Query, B::Explain,
                B::Validate, B::Grid, B::Tree, B::Flat, B::Help, B::Theme})
        if (shell.toolbar()->button(b)->isEnabled())
            enabled.insert(b);
    return enabled;
}

// The buttons enabled with no tab, and with a tab whose parse failed. Each later expected set
// starts as a copy of this one and grows or shrinks from it.
const std::set<QString> kAlways = {B::Open, B::Explain, B::Help, B::Theme};

// A one-segment path from the root: keyPath("a") names the 1 in {"a": 1}, which the tests
// overwrite with 2 to make a tab dirty.
Path keyPath(const char* key)
{
    return Path{PathSegment::ofKey(key)};
}

// A feature that counts what the shell calls, owns the bars it is given and binds the commands
// it is given.
class RecordingFeature : public ShellFeature {
public:
    // Counters by hook name. Bound commands count under "command <id>" and bar hooks under "opened
    // N" or "closed N", where N is the ShellBar as an int. Reading an unheard key through
    // operator[] inserts it and yields 0, which the tests rely on for calls that must not happen.
    std::map<std::string, int> calls;
    // One entry per enteredTab call, holding the enabled flag the shell passed. The tests read
    // only the latest with back().
    std::vector<bool> enteredEnabled;
    std::vector<std::string> order; // shared by several features: who was called when
    std::string name;
    // Handed back by bar(); left null, the feature offers no bar of that kind.
    QWidget* searchBar = nullptr;
    QWidget* queryBar = nullptr;

    // Overwrites the run callback of each named command in the shell's table, so the last feature
    // to bind an id is the one counted. find must return a command for every id given. The
    // callback holds this, so the feature must outlive any run of it; the ids are string literals
    // and stay valid.
    void bind(ShellServices& shell, std::initializer_list<const char*> commands)
    {
        for (const char* id : commands)
            shell.commands().find(QString::fromLatin1(id))->run = [this, id] { ++calls[std::string("command ") + id]; };
    }
    // The search widget for ShellBar::Search, the query widget for ShellBar::Query, and nullptr
    // for any other value.
    QWidget* bar(ShellBar which) override
    {
        return which == ShellBar::Search ? searchBar : which == ShellBar::Query ? queryBar : nullptr;
    }
    void tabCreated(DocumentTab&) override { ++calls["tabCreated"]; }
    void tabClosing(DocumentTab&) override { ++calls["tabClosing"]; }
    // Writes a marker into the state handed over, so a test can see that what a feature reports on
    // leaving lands in the record of the tab being left.
    void leavingTab(TabState& state) override
    {
        ++calls["leavingTab"];
        state.searchBar.query = "reported by the bar";
    }
    // Keyed by the enum's integer. The tests read 0 as the search bar and 1 as the query bar.
    void barOpened(ShellBar which) override { ++calls["opened " + std::to_string(int(which))]; }
    void barClosed(ShellBar which) override { ++calls["closed " + std::to_string(int(which))]; }
    void enteredTab(const TabState&, bool enabled) override { enteredEnabled.push_back(enabled); }
    void afterEdit() override { ++calls["afterEdit"]; }
    void closeOverlays() override { ++calls["closeOverlays"]; }
    void cancelRuns() override { ++calls["cancelRuns"]; }
};

// Because this reads through operator[], a command that never ran reads 0.
int commandCalls(RecordingFeature& f, const char* id)
{
    return f.calls[std::string("command ") + id];
}

} // namespace

TEST_F(ShellTest, EnablementFollowsTheActiveTab)
{
    // No tab is open yet, so only kAlways is on and the file label shows its placeholder text.
    build();
    EXPECT_EQ(enabledButtons(*m_shell), kAlways);
    EXPECT_EQ(m_shell->toolbar()->button(B::Save)->text(), "Save");
    EXPECT_EQ(m_shell->toolbar()->fileLabel()->text(), "No file open");

    // "[1," ends early and fails to parse. The tab still opens and puts its file name in the
    // label.
    open({write("bad.json", "[1,")});
    EXPECT_EQ(enabledButtons(*m_shell), kAlways) << "a parse error enables no document command";
    EXPECT_EQ(m_shell->toolbar()->fileLabel()->text(), "bad.json");

    // Opening a second file makes it the active tab. A parsed document adds eight buttons. Save,
    // Undo and Redo stay off because its journal has no edits, and Grid is checked as the view a
    // new tab starts in.
    open({write("doc.json", "{\"a\": 1, \"b\": [1, 2]}")});
    std::set<QString> withDocument = kAlways;
    withDocument.insert({B::ExpandAll, B::CollapseAll, B::Search, B::Query, B::Validate, B::Grid, B::Tree, B::Flat});
    EXPECT_EQ(enabledButtons(*m_shell), withDocument);
    EXPECT_TRUE(m_shell->toolbar()->button(B::Grid)->isChecked());
    EXPECT_FALSE(m_shell->toolbar()->dirtyDot()->isVisible());

    // A commit made straight on the journal goes past the command layer, so updateCommands is
    // called by hand to refresh the toolbar, the dirty dot and the title. The title gains a
    // leading U+25CF and a space.
    ASSERT_TRUE(m_shell->activeTab()->journal->commit(keyPath("a"), "2").ok);
    m_shell->updateCommands();
    withDocument.insert({B::Save, B::Undo});
    EXPECT_EQ(enabledButtons(*m_shell), withDocument);
    EXPECT_TRUE(m_shell->toolbar()->dirtyDot()->isVisible());
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("\u25CF doc.json"));

    // Undo through its button refreshes the commands without a manual updateCommands. The journal
    // is back at its saved point, so Save and Undo go off, Redo comes on and the title loses its
    // dot.
    m_shell->toolbar()->button(B::Undo)->click();
    withDocument.erase(B::Save);
    withDocument.erase(B::Undo);
    withDocument.insert(B::Redo);
    EXPECT_EQ(enabledButtons(*m_shell), withDocument);
    EXPECT_EQ(m_window->windowTitle(), "doc.json");
}

TEST_F(ShellTest, SavingLabelBelongsToTheSavingTab)
{
    build();
    // Opening two files leaves b.json, index 1, active, so the commit and the saving flag below
    // both belong to it.
    open({write("a.json", "{\"a\": 1}"), write("b.json", "{\"a\": 1}")});
    ASSERT_TRUE(m_shell->tab(1).journal->commit(keyPath("a"), "2").ok);
    // live() is the active tab's own record, so this flag is tab 1's, and clearing it later
    // through tab(1) changes the same record. While saving, the button reads "Saving…" and is
    // disabled even though the tab is dirty. Focusing tab 0 shows Save because tab 0's own flag is
    // false.
    m_shell->live().saving = true;
    m_shell->updateCommands();
    QToolButton* save = m_shell->toolbar()->button(B::Save);
    EXPECT_EQ(save->text(), QStringLiteral("Saving\u2026"));
    EXPECT_FALSE(save->isEnabled());
    m_shell->focusTab(0);
    EXPECT_EQ(save->text(), "Save");
    m_shell->focusTab(1);
    EXPECT_EQ(save->text(), QStringLiteral("Saving\u2026"));
    m_shell->tab(1).saving = false;
    m_shell->updateCommands();
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(ShellTest, FlatViewDisablesExpandButTheMenuExpandsTheGrid)
{
    build();
    open({write("deep.json", "{\"a\": {\"b\": {\"c\": {\"d\": 1}}}}")});
    DocumentTab& tab = *m_shell->activeTab();
    // Collapse first, so the expanded set holds its smallest size for this document: the baseline
    // that the menu's expand must reach or pass.
    m_shell->toolbar()->button(B::CollapseAll)->click();
    const std::size_t collapsedSize = tab.grid.view.expanded.size();
    m_shell->toolbar()->button(B::Flat)->click();
    EXPECT_EQ(m_shell->live().viewMode, ViewMode::Flat);
    EXPECT_TRUE(m_shell->toolbar()->button(B::Flat)->isChecked());
    EXPECT_FALSE(m_shell->toolbar()->button(B::Grid)->isChecked());
    EXPECT_FALSE(m_shell->toolbar()->button(B::ExpandAll)->isEnabled());
    EXPECT_FALSE(m_shell->toolbar()->button(B::CollapseAll)->isEnabled());
    // The set is cleared, then expanded through runCommand, which skips the disabled button; the
    // command still expands the grid's nodes while Flat is showing. The document holds four
    // objects (the root, a, b and c), hence at least four entries.
    tab.grid.view.expanded.clear();
    m_shell->runCommand("expandall"); // the menu item
    EXPECT_GE(tab.grid.view.expanded.size(), 4u);
    EXPECT_GE(tab.grid.view.expanded.size(), collapsedSize);
}

TEST_F(ShellTest, FindFromTheTreeSwitchesToTheGridAndClosesTheQueryBar)
{
    build(true, Install::ViewsOnly); // the recording feature's bars alone
    // Under Install::ViewsOnly this feature supplies the only search and query widgets, so the
    // shell has one bar of each kind to show.
    RecordingFeature bars;
    bars.searchBar = new QWidget;
    bars.queryBar = new QWidget;
    m_shell->addFeature(bars);
    open({write("a.json", "[1]")});
    // No bar is open yet, so the tools row that holds them is hidden.
    EXPECT_FALSE(m_shell->toolsRow()->isVisible());
    m_shell->switchView(ViewMode::Tree);
    // From the tree view, a structural query first switches to the grid and then opens the query
    // bar ("opened 1"). find() from the tree does the same for search: it opens the search bar
    // ("opened 0") and closes the open query bar ("closed 1"). The search bar is never closed, so
    // "closed 0" stays 0.
    m_shell->structuralQuery();
    EXPECT_EQ(m_shell->live().viewMode, ViewMode::Grid);
    m_shell->switchView(ViewMode::Tree);
    m_shell->find();
    EXPECT_EQ(m_shell->live().viewMode, ViewMode::Grid);
    EXPECT_TRUE(m_shell->live().searchBar.open);
    EXPECT_FALSE(m_shell->live().queryBar.open);
    EXPECT_TRUE(m_shell->toolsRow()->isVisible());
    EXPECT_TRUE(m_shell->toolbar()->button(B::Search)->isChecked());
    EXPECT_FALSE(m_shell->toolbar()->button(B::Query)->isChecked());
    // The bars' feature hears each opening, and each closing of a bar that was open.
    EXPECT_EQ(bars.calls["opened 0"], 1);
    EXPECT_EQ(bars.calls["opened 1"], 1);
    EXPECT_EQ(bars.calls["closed 1"], 1);
    EXPECT_EQ(bars.calls["closed 0"], 0);
    m_shell->toolbar()->button(B::Search)->click(); // open: the button closes it
    EXPECT_EQ(bars.calls["closed 0"], 1);
    EXPECT_FALSE(m_shell->live().searchBar.open);
    EXPECT_FALSE(m_shell->toolbar()->button(B::Search)->isChecked());
    EXPECT_FALSE(m_shell->toolsRow()->isVisible());
    // The query bar opens alone, and the feature's own widget is the one that becomes visible.
    m_shell->toolbar()->button(B::Query)->click();
    EXPECT_TRUE(m_shell->live().queryBar.open);
    EXPECT_TRUE(bars.queryBar->isVisible());
    // Removed while the feature is still alive, before it leaves scope at the end of the test.
    m_shell->removeFeature(bars);
}

TEST_F(ShellTest, ThemeToggleStoresTheChoiceAndRepaintsTheViews)
{
    build();
    open({write("a.json", "[1]")});
    QToolButton* theme = m_shell->toolbar()->button(B::Theme);
    EXPECT_EQ(theme->text(), QStringLiteral("\u263E"));
    EXPECT_EQ(theme->toolTip(), "Toggle dark mode");
    theme->click();
    EXPECT_EQ(m_shell->theme(), Theme::Dark);
    EXPECT_EQ(theme->text(), QStringLiteral("\u2600"));
    // The choice is written to settings.ini in the test directory, under the key zendrel-theme, as
    // the text dark.
    QSettings stored(m_dir.filePath("settings.ini"), QSettings::IniFormat);
    EXPECT_EQ(stored.value("zendrel-theme").toString(), "dark");
    // Destroying the shell and building a new one shows that the stored value decides the starting
    // theme.
    m_shell.reset();
    build(); // the next start reads it
    EXPECT_EQ(m_shell->theme(), Theme::Dark);
}

TEST_F(ShellTest, HelpAndAboutOpenOnce)
{
    build();
    // The second call of each adds no second dialog under the window.
    m_shell->help();
    m_shell->help();
    EXPECT_EQ(m_window->findChildren<HelpDialog*>().size(), 1);
    m_shell->about();
    m_shell->about();
    EXPECT_EQ(m_window->findChildren<AboutDialog*>().size(), 1);
}

TEST_F(ShellTest, WindowHandlesTheKeySubsetUntilTheMenuIsInstalled)
{
    // build(false) leaves the menu uninstalled, so the window itself reacts to the subset of keys
    // checked below.
    build(false);
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    ASSERT_TRUE(m_shell->handlesKeysItself());
    // Three files open, leaving c.json, index 2, active.
    open({write("a.json", "{\"a\": 1}"), write("b.json", "[]"), write("c.json", "[]")});
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int activeAfter;
        int tabsAfter;
    };
    // Each row gives a key, then the active index and tab count after it, starting from index 2.
    // Ctrl+Tab wraps from the last tab to 0. Ctrl+Shift+Tab, which arrives as Backtab, wraps from
    // 0 back to 2. Ctrl+Shift+W closes the active tab, leaving two tabs with index 1 active.
    const Key keys[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 0, 3},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2, 3},
        {Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, 1, 2},
    };
    for (const Key& k : keys) {
        QTest::keyClick(m_window.get(), k.key, k.mods);
        EXPECT_EQ(m_shell->activeIndex(), k.activeAfter) << k.key;
        EXPECT_EQ(m_shell->tabCount(), k.tabsAfter) << k.key;
    }
    // Back to a.json, the only tab with a key "a" to commit to later.
    m_shell->focusTab(0);
    QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(m_shell->live().queryBar.open);
    m_shell->activeView()->widget()->setFocus(); // keys typed into a bar stay there
    // With the query bar open, Ctrl+F opens the search bar and closes the query bar, so the two
    // are not open together.
    QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(m_shell->live().searchBar.open);
    EXPECT_FALSE(m_shell->live().queryBar.open);
    m_shell->activeView()->widget()->setFocus();
    ASSERT_TRUE(m_shell->activeTab()->journal->commit(keyPath("a"), "2").ok);
    // Ctrl+Z undoes the commit, so the tab is clean again. Ctrl+Shift+Z redoes it, so a.json is
    // dirty for the close below.
    QTest::keyClick(m_window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(m_shell->activeTab()->isDirty());
    QTest::keyClick(m_window.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(m_shell->activeTab()->isDirty());
    // A text field keeps its keys.
    auto* field = new QLineEdit(m_shell->root());
    field->show();
    field->setFocus();
    // Ctrl+W typed into the focused line edit closes no tab, and the count stays at two.
    QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(m_shell->tabCount(), 2);
    delete field;

    // Once the menu is installed its accelerators are the bindings.
    m_shell->connectToHost();
    EXPECT_FALSE(m_shell->handlesKeysItself());
    ASSERT_NE(m_window->menuBar(), nullptr);
    QCoreApplication::processEvents(); // the menu bar shows on the next turn of the event loop
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    answerDialogs(true); // the active tab holds the redone edit
    QTest::keyClick(m_window.get(), Qt::Key_W, Qt::ControlModifier);
    // Ctrl+W now reaches the menu's close action. Closing the dirty tab goes through the answered
    // dialog, so the test waits up to five seconds for the count to drop to one.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_shell->tabCount() == 1; }, 5000));
    EXPECT_EQ(m_seen.size(), 1u);
}

TEST_F(ShellTest, FeaturesAreCalledAtTheirMomentsWhateverTheirOrder)
{
    build(true, Install::ViewsOnly);
    RecordingFeature first, second;
    // Each feature binds different commands, so each count below shows whose callback ran.
    first.bind(*m_shell, {"explain", "validate"});
    second.bind(*m_shell, {"save", "saveas"});
    m_shell->addFeature(first);
    m_shell->addFeature(second);
    m_shell->addFeature(first); // once is enough
    // Lookup by type finds first, which was added before second.
    EXPECT_EQ(m_shell->feature<RecordingFeature>(), &first);

    m_shell->toolbar()->button(B::Explain)->click(); // enabled without a document
    m_shell->toolbar()->button(B::Validate)->click(); // disabled: nothing
    EXPECT_EQ(commandCalls(first, "explain"), 1);
    EXPECT_EQ(commandCalls(first, "validate"), 0);

    // Each feature hears both tabs created. Opening b.json leaves a.json, which cancels runs once
    // for each feature.
    open({write("a.json", "{\"a\": 1}"), write("b.json", "[]")});
    for (RecordingFeature* f : {&first, &second}) {
        EXPECT_EQ(f->calls["tabCreated"], 2);
        EXPECT_EQ(f->calls["cancelRuns"], 1); // leaving a.json for b.json
    }
    m_shell->switchView(ViewMode::Tree);
    EXPECT_FALSE(first.enteredEnabled.back()); // the bars are disabled in the tree view
    // Focusing tab 0 leaves tab 1, a second cancelRuns for each feature. By now each has also had
    // closeOverlays twice, and both hear the grid tab entered with the bars enabled.
    m_shell->focusTab(0);
    for (RecordingFeature* f : {&first, &second}) {
        EXPECT_EQ(f->calls["cancelRuns"], 2);
        EXPECT_EQ(f->calls["closeOverlays"], 2);
        EXPECT_TRUE(f->enteredEnabled.back());
    }
    // leavingTab wrote its marker as tab 1 was left, and the shell kept it in tab 1's record.
    EXPECT_EQ(m_shell->tab(1).searchBar.query, "reported by the bar");
    ASSERT_TRUE(m_shell->activeTab()->journal->commit(keyPath("a"), "2").ok);
    m_shell->updateCommands();
    // The commit enables Save, and Validate works with a document, so each click reaches the
    // feature that bound that id. undo() then calls afterEdit once on both features.
    m_shell->toolbar()->button(B::Save)->click();
    m_shell->toolbar()->button(B::Validate)->click();
    m_shell->undo();
    EXPECT_EQ(commandCalls(second, "save"), 1);
    EXPECT_EQ(commandCalls(first, "validate"), 1);
    EXPECT_EQ(first.calls["afterEdit"], 1);
    EXPECT_EQ(second.calls["afterEdit"], 1);
    // The menu runs the bound command too.
    m_window->menuBar()->findChild<QAction*>("saveas")->trigger();
    EXPECT_EQ(commandCalls(second, "saveas"), 1);

    // A removed feature is no longer found or called; the others still are.
    m_shell->removeFeature(first);
    EXPECT_EQ(m_shell->feature<RecordingFeature>(), &second);
    // Tab 1 closes with only second registered, so only second hears tabClosing.
    m_shell->closeTab(1);
    EXPECT_EQ(first.calls["tabClosing"], 0);
    EXPECT_EQ(second.calls["tabClosing"], 1);
    m_shell->removeFeature(second);
}

TEST_F(ShellTest, TheMenuToolbarAndKeysComeFromOneTable)
{
    build(false);
    // Before the menu exists the window handles the keys of the table itself.
    open({write("a.json", "[1]")});
    // The menu is not installed, so the window handles Ctrl+F from the same table the menu uses
    // later. With the view focused again, Ctrl+Shift+F swaps the search bar for the query bar.
    QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(m_shell->live().searchBar.open);
    m_shell->activeView()->widget()->setFocus(); // keys typed into a bar stay there
    QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(m_shell->live().queryBar.open);
    EXPECT_FALSE(m_shell->live().searchBar.open);

    // A command a feature adds gets its menu item and toolbar button in its group.
    Command extra;
    extra.id = "extra";
    extra.menu = "View";
    extra.menuText = "Extra";
    extra.toolbarGroup = "Analysis";
    extra.buttonText = "Extra";
    int runs = 0;
    extra.run = [&runs] { ++runs; };
    extra.enabled = [this] { return m_shell->tabCount() > 1; };
    m_shell->commands().add(extra);
    RecordingFeature feature; // adding a feature brings the new buttons in
    m_shell->addFeature(feature);
    // Installing the menu builds the menu items from the table, extra's included.
    m_shell->connectToHost();
    QToolButton* button = m_shell->toolbar()->button("extra");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    // Sharing the Validate button's parent shows that extra landed in the group Validate belongs
    // to.
    EXPECT_EQ(button->parentWidget(), m_shell->toolbar()->button(B::Validate)->parentWidget());
    QAction* item = m_window->menuBar()->findChild<QAction*>("extra");
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(runs, 1);

    QStringList titles;
    for (QAction* action : m_window->menuBar()->actions())
        titles << action->text();
    EXPECT_EQ(titles, (QStringList{"Zendrel", "File", "Edit", "View", "Help"}));
    // The expected shortcut per command id. An empty string builds an empty QKeySequence, so
    // expandall, help and about must have none.
    const std::pair<const char*, const char*> shortcuts[] = {
        {"open", "Ctrl+O"}, {"save", "Ctrl+S"}, {"saveas", "Ctrl+Shift+S"}, {"closetab", "Ctrl+W"},
        {"undo", "Ctrl+Z"}, {"redo", "Ctrl+Shift+Z"}, {"find", "Ctrl+F"}, {"query", "Ctrl+Shift+F"},
        {"expandall", ""}, {"nexttab", "Ctrl+Tab"}, {"prevtab", "Ctrl+Shift+Tab"}, {"help", ""},
        {"about", ""}, {"quit", "Ctrl+Q"},
    };
    for (const auto& [id, keys] : shortcuts) {
        QAction* action = m_window->menuBar()->findChild<QAction*>(QString::fromLatin1(id));
        ASSERT_NE(action, nullptr) << id;
        EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(keys))) << id;
    }
    EXPECT_EQ(m_window->menuBar()->findChild<QAction*>("saveas")->text(), "Save As…");
    EXPECT_EQ(m_window->menuBar()->findChild<QAction*>("query")->text(), "Structural Query…");
    m_shell->removeFeature(feature);
}

TEST_F(ShellTest, TheActiveTabsRecordIsTheLiveState)
{
    build();
    // Fixing the default locale to US English pins the group separator in counts; the system
    // locale is restored at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // b.json opened last, so the live record is tab 1 itself. DocumentTab derives from TabState,
    // and live() gives its address.
    open({write("a.json", "[1, 1, 1, 1, 1, 1, 1]"), write("b.json", "[2]")});
    EXPECT_EQ(&m_shell->live(), static_cast<TabState*>(&m_shell->tab(1)));
    // A result that arrives for a tab in the background lands in that tab alone.
    ASSERT_TRUE(m_shell->deliverFind(m_shell->tab(0).id, FindReport::search(zendrel::testing::searchOf(*m_shell->tab(0).store, "1"))));
    EXPECT_EQ(m_shell->statusBar()->countLabel()->text(), "");
    m_shell->focusTab(0);
    EXPECT_EQ(&m_shell->live(), static_cast<TabState*>(&m_shell->tab(0)));
    EXPECT_EQ(m_shell->statusBar()->countLabel()->text(), "7 matches");
    // Switching view changes only the active tab's record.
    m_shell->switchView(ViewMode::Flat);
    EXPECT_EQ(m_shell->tab(0).viewMode, ViewMode::Flat);
    EXPECT_EQ(m_shell->tab(1).viewMode, ViewMode::Grid);
    // Closing index 0 twice closes both tabs. live() is then the empty state, which holds no
    // search result.
    m_shell->closeTab(0);
    m_shell->closeTab(0);
    EXPECT_EQ(m_shell->live().searchResult, nullptr); // the empty state
    QLocale::setDefault(QLocale::system());
}

TEST_F(ShellTest, StatusBarShowsTheActiveTabsThreeFields)
{
    build();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // 12,000 ones, 1,234 twos.
    QByteArray many = "{\"rows\": [{\"id\": 1}], \"ones\": [1";
    for (int i = 1; i < 12000; ++i)
        many += ",1";
    many += "], \"twos\": [2";
    for (int i = 1; i < 1234; ++i)
        many += ",2";
    many += "]}";
    open({write("a.json", many), write("b.json", "[]")});
    m_shell->focusTab(0);
    DocumentTab& a = *m_shell->activeTab();
    // The status path and info are set straight on the tab's record, and they show in the bar
    // after the reportFind below.
    a.status.path = "rows[0].id";
    a.status.info = "3 chunks stay closed";
    // 12,000 ones match $.ones[*], yet the count reads 10,000+ with (capped). The same text is
    // stored as the query bar's count.
    m_shell->reportFind(FindReport::query(zendrel::testing::queryOf(*a.store, "$.ones[*]")));
    ShellStatusBar* status = m_shell->statusBar();
    EXPECT_EQ(status->infoLabel()->text(), "3 chunks stay closed");
    EXPECT_EQ(status->pathLabel()->text(), "rows[0].id");
    EXPECT_EQ(status->countLabel()->text(), "query: 10,000+ matches (capped)");
    EXPECT_EQ(m_shell->live().queryBar.count, "query: 10,000+ matches (capped)");
    // A search for "2" replaces the query count with 1,234 matches, using the separator of the
    // locale set above.
    m_shell->reportFind(FindReport::search(zendrel::testing::searchOf(*a.store, "2")));
    EXPECT_EQ(status->countLabel()->text(), "1,234 matches");
    // b.json carries no status, so all three fields are empty. Going back restores tab 0's count
    // from its record.
    m_shell->nextTab();
    EXPECT_EQ(status->infoLabel()->text(), "");
    EXPECT_EQ(status->pathLabel()->text(), "");
    EXPECT_EQ(status->countLabel()->text(), "");
    m_shell->previousTab();
    EXPECT_EQ(status->countLabel()->text(), "1,234 matches");
    QLocale::setDefault(QLocale::system());
}

TEST_F(ShellTest, StatusBarElidesALongNoticeAndKeepsItWholeInTheTooltip)
{
    build();
    // At 900 pixels wide the notice may or may not fit, depending on the font.
    m_window->resize(900, 600);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    open({write("a.json", "{\"rows\": [{\"id\": 1}]}")});
    const QString notice = QStringLiteral(
        "Expanded all containers. 3,512 chunks remain collapsed to keep rendering responsive.");
    m_shell->activeTab()->status.info = notice.toStdString();
    m_shell->activeTab()->status.path = "rows[0].id";
    m_shell->updateCommands();
    QCoreApplication::processEvents();
    ElidingLabel* info = m_shell->statusBar()->infoLabel();
    EXPECT_EQ(info->toolTip(), notice);
    const QString shown = info->text();
    // If the notice is wider than the label's content box, the shown text is a prefix of it ending
    // in U+2026. Either way the shown text fits the box, and the tooltip holds the whole notice.
    if (info->fontMetrics().horizontalAdvance(notice) > info->contentsRect().width()) {
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(notice.startsWith(shown.chopped(1)));
    } else {
        EXPECT_EQ(shown, notice);
    }
    EXPECT_LE(info->fontMetrics().horizontalAdvance(shown), info->contentsRect().width());
    // Wider, the whole notice comes back.
    m_window->resize(1900, 600);
    // The resize takes effect through the event loop, so events are processed before the text is
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(info->text(), notice);
    QLocale::setDefault(QLocale::system());
}

TEST_F(ShellTest, DirtyDotSitsBesideTheFileLabel)
{
    build();
    m_window->resize(1800, 700); // room to spare between the label and the Help button
    open({write("short.json", "{\"a\": 1}")});
    ASSERT_TRUE(m_shell->activeTab()->journal->commit(keyPath("a"), "2").ok);
    m_shell->updateCommands();
    QCoreApplication::processEvents();
    QLabel* label = m_shell->toolbar()->fileLabel();
    QLabel* dot = m_shell->toolbar()->dirtyDot();
    ASSERT_TRUE(dot->isVisible());
    // Where the label's text ends: the label's left edge, plus its left margin, plus the text's
    // width. The dot must start at or after this point and no more than 14 pixels further right.
    const int textEnd = label->geometry().left() + label->contentsMargins().left()
        + label->fontMetrics().horizontalAdvance(label->text());
    EXPECT_GE(dot->geometry().left(), textEnd);
    EXPECT_LE(dot->geometry().left() - textEnd, 14);
    // Well away from the Help button at the far right.
    QToolButton* help = m_shell->toolbar()->button(B::Help);
    // Help's left edge, in toolbar coordinates, must lie more than 100 pixels past the dot's right
    // edge.
    EXPECT_LT(dot->geometry().right() + 100, help->mapTo(m_shell->toolbar(), QPoint()).x());
}

TEST_F(ShellTest, SaveButtonKeepsItsWidthWhileSaving)
{
    build();
    open({write("a.json", "{\"a\": 1}")});
    ASSERT_TRUE(m_shell->activeTab()->journal->commit(keyPath("a"), "2").ok);
    m_shell->updateCommands();
    QCoreApplication::processEvents();
    QToolButton* save = m_shell->toolbar()->button(B::Save);
    QToolButton* undo = m_shell->toolbar()->button(B::Undo);
    // The Save width and the Undo button's place in the window before saving starts. The longer
    // "Saving…" text must change neither.
    const int width = save->width();
    const QPoint undoAt = undo->mapTo(m_window.get(), QPoint());
    m_shell->live().saving = true;
    m_shell->updateCommands();
    QCoreApplication::processEvents();
    EXPECT_EQ(save->text(), QStringLiteral("Saving\u2026"));
    EXPECT_EQ(save->width(), width);
    EXPECT_EQ(undo->mapTo(m_window.get(), QPoint()), undoAt);
    EXPECT_GE(save->width(), save->sizeHint().width()); // "Saving…" is not cut
}
