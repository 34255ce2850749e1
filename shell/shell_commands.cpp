// The command layer of the application shell: the update-commands pass, the commands themselves
// and the window's own key handling before the menu is installed.

#include "shell/application_shell.h"

#include "host/main_window.h"
#include "host/qt_wtf8.h"
#include "shell/shell_status_bar.h"
#include "shell/shell_texts.h"
#include "shell/shell_toolbar.h"
#include "shell/tab_strip.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>

namespace zendrel {

namespace {

// True for widgets that take typed text: line edits, both text editors and every spin box.
// handleWindowKey leaves key presses in these widgets to them.
bool isTextInput(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

} // namespace

// False with no active tab. Otherwise it is the active tab's own answer, so a tab without a
// document also gives false.
bool ApplicationShell::hasDocument() const
{
    const DocumentTab* tab = activeTab();
    return tab && tab->hasDocument();
}

DocumentView* ApplicationShell::activeView() const
{
    const DocumentTab* tab = activeTab();
    return tab ? tab->activeView() : nullptr;
}

// Hands the active tab's file name and dirty flag to the free titleText, or nullopt and false when
// no tab is open.
QString ApplicationShell::titleText() const
{
    const DocumentTab* tab = activeTab();
    return zendrel::titleText(tab ? std::optional<QString>(tab->fileName) : std::nullopt, tab && tab->isDirty());
}

// Brings all widgets in line with the active tab in a fixed order: bar counts first, then toolbar,
// file label, dirty dot, status bar, tab strip and title, then features, with the signal last.
void ApplicationShell::updateCommands()
{
    TabState& state = live();
    const bool open = activeIndex() >= 0;
    // A view that counts matches of its own (the flat table) gives the bars its count text.
    const DocumentView* view = open ? activeView() : nullptr;
    const std::optional<QString> viewCount = view ? view->findCountText() : std::nullopt;
    // Built from both results' summaries, and used wherever the active view has no count text of
    // its own.
    const QString statusCount = matchCountText(summaryOf(state.searchResult.get()), summaryOf(state.queryResult.get()));
    if (open && state.searchResult)
        state.searchBar.count = viewCount ? *viewCount : statusCount;
    else
        state.searchBar.count.clear();
    // Without a result the query bar keeps its count ("Searching…"), and a parse error stays
    // until the bar replaces it.
    if (open && state.queryResult && !state.queryBar.error)
        state.queryBar.count = viewCount ? *viewCount : statusCount;
    m_toolbar->update(m_commands);
    const DocumentTab* tab = activeTab();
    m_toolbar->fileLabel()->setFullText(tab ? tab->fileName : QStringLiteral("No file open"));
    m_toolbar->dirtyDot()->setVisible(tab && tab->isDirty());
    updateStatus();
    updateTabStrip();
    const QString title = titleText();
    if (m_titleSetter)
        m_titleSetter(title);
    // Features run after the counts are written into state, so commandsUpdated sees this pass's
    // values.
    forEachFeature([&](ShellFeature& f) { f.commandsUpdated(state); });
    emit commandsUpdated();
}

void ApplicationShell::updateStatus()
{
    const DocumentTab* tab = activeTab();
    if (!tab) {
        m_status->setFields({}, {}, {});
        return;
    }
    m_status->setFields(QString::fromStdString(tab->status.info), toQString(tab->status.path),
                        matchCountText(summaryOf(live().searchResult.get()), summaryOf(live().queryResult.get())));
}

void ApplicationShell::updateTabStrip()
{
    // Rebuilt on every call, with one entry per tab in list order. The absolute path falls back to
    // the file name when it is empty.
    std::vector<TabStripEntry> entries;
    entries.reserve(std::size_t(tabCount()));
    for (const auto& tab : m_tabs)
        entries.push_back({tab->fileName, tab->absPath.isEmpty() ? tab->fileName : tab->absPath, tab->isDirty()});
    m_tabStrip->setEntries(entries, activeIndex());
    m_tabStrip->setVisible(!m_tabs.empty());
}

void ApplicationShell::renderActiveView()
{
    if (!hasDocument())
        return;
    if (DocumentView* view = activeView())
        view->render();
}

void ApplicationShell::switchView(ViewMode mode)
{
    DocumentTab* tab = activeTab();
    // No-op without a document or when the mode is already current, so the current match survives
    // a repeated switch to the same mode.
    if (!hasDocument() || live().viewMode == mode)
        return;
    live().viewMode = mode;
    // Switching clears the current match and its path key, and markTab then hands every view marks
    // without a current match.
    live().currentMatch = -1;
    live().currentMatchPk.reset();
    markTab(*tab);
    auto* page = static_cast<QStackedWidget*>(tab->page.data());
    if (DocumentView* view = tab->activeView())
        page->setCurrentWidget(view->widget());
    else
        page->setCurrentIndex(0); // the empty page of a mode without a view
    // Bars are recomputed for the new view, since a view that finds no matches disables them.
    const bool bars = barsEnabled();
    forEachFeature([&](ShellFeature& f) { f.enteredTab(live(), bars); });
    renderActiveView();
    updateCommands();
}

bool ApplicationShell::barsEnabled() const
{
    const DocumentView* view = activeView();
    // Enabled when there is no document to search, or when the active view finds matches. A
    // document shown in any other view disables them.
    return !hasDocument() || (view && view->findsMatches());
}

void ApplicationShell::find()
{
    // A view that can't serve the bars makes the tab switch to the grid view first. Opening Search
    // closes Query, and structuralQuery does the reverse.
    if (hasDocument() && !barsEnabled())
        switchView(ViewMode::Grid);
    closeBar(ShellBar::Query);
    openBar(ShellBar::Search);
}

void ApplicationShell::structuralQuery()
{
    if (hasDocument() && !barsEnabled())
        switchView(ViewMode::Grid);
    closeBar(ShellBar::Search);
    openBar(ShellBar::Query);
}

void ApplicationShell::expandAll()
{
    DocumentTab* tab = activeTab();
    if (!hasDocument())
        return;
    DocumentView* view = tab->activeView();
    // Falls back to the tab's grid view when the active view is missing or does not expand,
    // without switching the tab to it.
    if (!view || !view->expands())
        view = tab->view(ViewMode::Grid);
    if (view)
        view->expandAll();
    updateCommands();
}

void ApplicationShell::collapseAll()
{
    DocumentView* view = activeView();
    if (!hasDocument() || !view || !view->expands())
        return;
    view->collapseAll();
    updateCommands();
}

void ApplicationShell::undo()
{
    DocumentTab* tab = activeTab();
    // Stops when the journal has nothing to undo, so features hear afterEdit only after a real
    // change. hasDocument being true guarantees tab is non-null.
    if (!hasDocument() || !tab->journal->undo())
        return;
    notifyAfterEdit();
    renderActiveView();
    updateCommands();
}

void ApplicationShell::redo()
{
    DocumentTab* tab = activeTab();
    if (!hasDocument() || !tab->journal->redo())
        return;
    notifyAfterEdit();
    renderActiveView();
    updateCommands();
}

void ApplicationShell::notifyAfterEdit()
{
    forEachFeature([](ShellFeature& f) { f.afterEdit(); });
}

bool ApplicationShell::runCommand(const QString& id)
{
    const Command* command = m_commands.find(id);
    // An unknown id gives false, but a known command with no action bound still gives true.
    if (!command)
        return false;
    if (command->run)
        command->run();
    return true;
}

bool ApplicationShell::handleWindowKey(QKeyEvent* event)
{
    // Only the first delivery counts; keys typed into text fields, the bars and the cell editor stay there.
    QWidget* focus = QApplication::focusWidget();
    // Focus in any text input, or anywhere inside the tools row that holds the bars, keeps the key
    // there.
    if (focus && (isTextInput(focus) || m_toolsRow->isAncestorOf(focus)))
        return false;
    const Command* command = m_commands.forWindowKey(*event);
    if (!command)
        return false;
    // A matched command consumes the key even when its action is unbound.
    if (command->run)
        command->run();
    return true;
}

} // namespace zendrel
