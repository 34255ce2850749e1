// A view registered through the factory list takes part in the window with no change to the
// shell: made for each tab, shown for its mode, themed, marked, rendered, and asked what the
// toolbar and the bars may do with it.
#include "support/find_runs.h"
#include "support/shell_fixture.h"

#include "shell/shell_toolbar.h"

#include <QStackedWidget>
#include <QToolButton>

using namespace zendrel;
using zendrel::testing::ShellTest;

namespace {

class ProbeView : public QWidget, public DocumentView {
public:
    explicit ProbeView(const DocumentTab& tab) : store(tab.store.get()) {}

    QWidget* widget() override { return this; }
    void render() override { ++renders; }
    void setDark(bool d) override { dark = d; }
    void setMarks(ViewMarks m) override { marks = std::move(m); }
    bool findsMatches() const override { return true; }
    void expandAll() override { ++expansions; }

    const DocumentStore* store;
    int renders = 0;
    int expansions = 0;
    bool dark = false;
    ViewMarks marks;
};

ProbeView* probeOf(const DocumentTab& tab)
{
    DocumentView* view = tab.view(ViewMode::Tree);
    return view ? dynamic_cast<ProbeView*>(view) : nullptr;
}

} // namespace

TEST_F(ShellTest, AViewRegisteredForAModeTakesPartWithNoChangeToTheShell)
{
    build(false);
    int made = 0;
    m_shell->addView({ViewMode::Tree, [&made](DocumentTab& tab) -> DocumentView* {
                          ++made;
                          return new ProbeView(tab);
                      }});
    m_shell->connectToHost();
    DocumentTab& a = openDocument("a.json", R"({"name": "needle"})");
    openDocument("b.json", "[1]");
    EXPECT_EQ(made, 2);
    ProbeView* probe = probeOf(a);
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->store, a.store.get());
    EXPECT_NE(probe->hooks.refreshCommands, nullptr);
    EXPECT_NE(probe->hooks.ask, nullptr);

    m_shell->focusTab(0);
    m_shell->toolbar()->button("tree")->click();
    auto* page = static_cast<QStackedWidget*>(a.page.data());
    EXPECT_EQ(page->currentWidget(), probe);
    EXPECT_GE(probe->renders, 1);
    // What it answers decides the toolbar and the bars: no Expand all, the bars at work.
    EXPECT_FALSE(m_shell->toolbar()->button("expandall")->isEnabled());
    EXPECT_TRUE(m_shell->toolbar()->button("find")->isEnabled());
    m_shell->find();
    EXPECT_EQ(m_shell->live().viewMode, ViewMode::Tree) << "the bars work on this view: no switch to the grid";
    // The menu's Expand All works on the grid while this view does not expand.
    m_shell->runCommand("expandall");
    EXPECT_EQ(probe->expansions, 0);

    m_shell->reportFind(FindReport::search(zendrel::testing::searchOf(*a.store, "needle")));
    EXPECT_EQ(probe->marks.matches, a.searchResult);
    m_shell->toolbar()->button("theme")->click();
    EXPECT_EQ(probe->dark, m_shell->theme() == Theme::Dark);
}
