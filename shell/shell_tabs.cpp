// The tab list of the application shell: opening, switching, showing and closing tabs.

#include "shell/application_shell.h"

#include "host/main_window.h"
#include "shell/confirm_dialog.h"
#include "shell/document_loader.h"
#include "shell/empty_state_panel.h"
#include "shell/error_panel.h"
#include "shell/shell_status_bar.h"
#include "shell/shell_texts.h"
#include "views/floating_popup.h"

#include <QLabel>
#include <QStackedWidget>

#include <algorithm>

namespace zendrel {

void ApplicationShell::openPaths(const QStringList& paths)
{
    m_loader->openPaths(paths);
}

void ApplicationShell::pickAndOpen()
{
    m_loader->pickAndOpen();
}

void ApplicationShell::openRecord(DocumentRecord record, ReadResult parsed)
{
    // A document already open under this absolute path is just focused, and the freshly read
    // record and result are dropped.
    if (const int open = m_tabs.findDocument(record.absPath); open >= 0) {
        focusTab(open);
        return;
    }
    auto tab = std::make_unique<DocumentTab>();
    tab->id = m_tabs.nextId();
    tab->absPath = record.absPath;
    tab->canonicalPath = canonicalFilePath(record.absPath);
    tab->fileName = record.name;
    tab->doc = std::move(record);
    // With a store, the tab gets a journal over it and its views. Otherwise it becomes an error
    // tab carrying the parse error, or a default one when the read reported none.
    if (parsed.store) {
        tab->store = std::make_unique<DocumentStore>(std::move(*parsed.store));
        tab->journal = std::make_unique<EditJournal>(*tab->store);
        buildViews(*tab);
    } else {
        tab->parseError = TabParseError{tab->fileName, parsed.error.value_or(ParseError{})};
    }
    // A tab found under the same canonical path, such as the error tab of an earlier read, is
    // replaced in place rather than getting a second tab beside it.
    if (const int stale = m_tabs.findAny(tab->canonicalPath); stale >= 0) {
        replaceErrorTab(stale, std::move(tab));
        return;
    }
    // The old active tab is left before the new one becomes active, so features keep its state in
    // its own record.
    leaveActiveTab();
    // This reference is taken before the unique_ptr moves into the list; the tab object itself
    // stays where it is.
    DocumentTab& created = *tab;
    loadTab(m_tabs.append(std::move(tab)));
    // Features hear tabCreated only once the new tab is active.
    forEachFeature([&](ShellFeature& f) { f.tabCreated(created); });
    showActiveTab(false); // new views have just rendered themselves
    emit tabsChanged();
}

void ApplicationShell::replaceErrorTab(int index, std::unique_ptr<DocumentTab> tab)
{
    // The file read again takes the error tab's place in the strip.
    leaveActiveTab();
    // Features drop their references to the old tab while it is still in the list and fully alive.
    forEachFeature([&](ShellFeature& f) { f.tabClosing(m_tabs.at(index)); });
    DocumentTab& created = *tab;
    std::unique_ptr<DocumentTab> stale = m_tabs.replace(index, std::move(tab));
    delete stale->page.data(); // an error tab has no views; should it ever, they go first
    stale.reset();
    // The replacement always becomes the active tab, even if another tab was active before.
    loadTab(index);
    forEachFeature([&](ShellFeature& f) { f.tabCreated(created); });
    showActiveTab();
    emit tabsChanged();
}

void ApplicationShell::addView(ViewFactory factory)
{
    // Keeps one factory per mode. A new factory for an existing mode replaces the old one and
    // moves to the end, which sets its page order for tabs built later; tabs already built keep
    // their views.
    std::erase_if(m_viewFactories, [&](const ViewFactory& f) { return f.mode == factory.mode; });
    m_viewFactories.push_back(std::move(factory));
}

void ApplicationShell::buildViews(DocumentTab& tab)
{
    auto* page = new QStackedWidget;
    page->setObjectName(QStringLiteral("documentPage"));
    page->setStyleSheet(contentPanelStyle(m_theme));
    // Shown for a view mode no factory makes a view for.
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("contentPanel"));
    empty->setAttribute(Qt::WA_StyledBackground);
    page->addWidget(empty);
    tab.page = page;
    // Views follow the empty panel in factory order. A factory without make, or one whose make
    // returns null, adds no view for its mode.
    for (const ViewFactory& factory : m_viewFactories) {
        DocumentView* view = factory.make ? factory.make(tab) : nullptr;
        if (!view)
            continue;
        page->addWidget(view->widget());
        tab.views.emplace_back(factory.mode, view);
        attachView(tab, *view);
    }
    if (DocumentView* view = tab.activeView())
        page->setCurrentWidget(view->widget());
    // m_content takes the page as a child; removeTab and replaceErrorTab delete it explicitly.
    m_content->addWidget(page);
}

void ApplicationShell::attachView(DocumentTab& tab, DocumentView& view)
{
    view.setDark(m_theme == Theme::Dark);
    view.hooks.refreshCommands = [this] { updateCommands(); };
    // The hook holds the tab id rather than the tab, so askAboutTab can drop the answer for a tab
    // closed meanwhile. proceed runs only on yes.
    view.hooks.ask = [this, id = tab.id](const QString& title, const QString& text, const QString& label,
                                         std::function<void()> proceed) {
        askAboutTab(id, Question{title, text, label}, [proceed = std::move(proceed)](DocumentTab&, bool yes) {
            if (yes)
                proceed();
        });
    };
}

void ApplicationShell::leaveActiveTab()
{
    DocumentTab* tab = activeTab();
    if (!tab)
        return;
    // Order matters here: overlays and popups close, runs stop, and only then do features keep the
    // tab's state in its record.
    forEachFeature([](ShellFeature& f) { f.closeOverlays(); });
    FloatingPopup::closeAll(m_window);
    forEachFeature([](ShellFeature& f) { f.cancelRuns(); });
    forEachFeature([&](ShellFeature& f) { f.leavingTab(*tab); });
}

void ApplicationShell::loadTab(int index)
{
    // Only changes the active index; showing the tab is left to showActiveTab.
    m_tabs.setActive(index);
}

void ApplicationShell::focusTab(int index)
{
    // Out-of-range and already-active indices are ignored, so focusing never re-enters the same
    // tab.
    if (index == activeIndex() || index < 0 || index >= tabCount())
        return;
    leaveActiveTab();
    loadTab(index);
    showActiveTab();
    emit tabsChanged();
}

void ApplicationShell::showActiveTab(bool render)
{
    DocumentTab* tab = activeTab();
    if (!tab) {
        m_content->setCurrentWidget(m_emptyState);
    } else if (tab->parseError) {
        m_errorPanel->setError(*tab->parseError);
        m_content->setCurrentWidget(m_errorPanel);
    } else {
        auto* page = static_cast<QStackedWidget*>(tab->page.data());
        if (DocumentView* view = tab->activeView())
            page->setCurrentWidget(view->widget());
        else
            page->setCurrentIndex(0);
        m_content->setCurrentWidget(page);
    }
    // Features enter the live state in all three cases, including no tab. Rendering is skipped
    // only when the caller's views have just rendered.
    enterActiveState();
    if (render)
        renderActiveView();
    updateCommands();
}

void ApplicationShell::openBar(ShellBar which)
{
    // Features hear barOpened even when the bar was already open, whereas closeBar notifies only
    // for a bar that was open.
    setBarOpen(which, true);
    forEachFeature([&](ShellFeature& f) { f.barOpened(which); });
    updateCommands();
}

void ApplicationShell::closeBar(ShellBar which)
{
    const TabState& state = live();
    // Read before setBarOpen overwrites the flag.
    const bool wasOpen = which == ShellBar::Search ? state.searchBar.open
        : which == ShellBar::Query                 ? state.queryBar.open
                                                   : state.validateBarOpen;
    setBarOpen(which, false);
    if (wasOpen)
        forEachFeature([&](ShellFeature& f) { f.barClosed(which); });
    updateCommands();
}

void ApplicationShell::setBarOpen(ShellBar which, bool open)
{
    // The flags are stored in live(), so each tab's record keeps its own open bars, and showBars
    // restores them when the tab is entered again.
    TabState& state = live();
    switch (which) {
    case ShellBar::Search: state.searchBar.open = open; break;
    case ShellBar::Query: state.queryBar.open = open; break;
    case ShellBar::Validate: state.validateBarOpen = open; break;
    }
    showBars();
}

void ApplicationShell::showBars()
{
    const TabState& state = live();
    if (QWidget* bar = barWidget(ShellBar::Search))
        bar->setVisible(state.searchBar.open);
    if (QWidget* bar = barWidget(ShellBar::Query))
        bar->setVisible(state.queryBar.open);
    if (QWidget* bar = barWidget(ShellBar::Validate))
        bar->setVisible(state.validateBarOpen);
    updateToolsRow();
}

QWidget* ApplicationShell::barWidget(ShellBar which) const
{
    // The first feature in m_features that offers the bar wins. With none, showBars skips that
    // bar.
    for (ShellFeature* feature : m_features)
        if (QWidget* bar = feature->bar(which))
            return bar;
    return nullptr;
}

void ApplicationShell::enterActiveState()
{
    const TabState& state = live();
    const bool bars = barsEnabled();
    forEachFeature([&](ShellFeature& f) { f.enteredTab(state, bars); });
    showBars();
}

void ApplicationShell::updateToolsRow()
{
    const TabState& state = live();
    // The tools row is shown only while at least one bar is open.
    const bool any = state.searchBar.open || state.queryBar.open || state.validateBarOpen;
    m_toolsRow->setVisible(any);
}

void ApplicationShell::closeTab(int index)
{
    if (index < 0 || index >= tabCount())
        return;
    const DocumentTab& closing = m_tabs.at(index);
    // A clean tab closes at once; a dirty one asks first.
    if (!closing.isDirty()) {
        removeTab(index);
        return;
    }
    const Question question{QStringLiteral("Discard unsaved changes?"), discardOneText(closing.fileName),
                           QStringLiteral("Discard"), /*destructive=*/true};
    askAboutTab(closing.id, question, [this](DocumentTab& tab, bool yes) {
        // The answer finds the index again by id, since tabs may open or close while the question
        // is pending.
        if (yes)
            removeTab(indexOf(tab.id));
    });
}

void ApplicationShell::removeTab(int index)
{
    // Overlays, popups and runs are stopped only when the closing tab is the active one.
    const bool wasActive = index == activeIndex();
    if (wasActive) {
        forEachFeature([](ShellFeature& f) { f.closeOverlays(); });
        FloatingPopup::closeAll(m_window);
        forEachFeature([](ShellFeature& f) { f.cancelRuns(); });
    }
    forEachFeature([&](ShellFeature& f) { f.tabClosing(m_tabs.at(index)); });
    // Computed from the count and active index before take shifts the list.
    const std::optional<int> next = activeAfterClose(tabCount(), activeIndex(), index);
    m_tabs.setActive(-1); // the record of the closing tab is no longer the live state
    std::unique_ptr<DocumentTab> removed = m_tabs.take(index);
    delete removed->page.data(); // the views go before the store they draw
    removed.reset();
    if (!next) {
        resetToEmpty();
        emit tabsChanged();
        return;
    }
    // A closed active tab hands over to next, which is entered and shown. Otherwise the content
    // stays as it is, and only the active index is set again.
    if (wasActive) {
        loadTab(*next);
        showActiveTab();
    } else {
        m_tabs.setActive(*next);
        updateCommands();
        updateToolsRow();
    }
    emit tabsChanged();
}

void ApplicationShell::resetToEmpty()
{
    // live() becomes a freshly reset empty state, which features enter and the bars follow, before
    // the empty panel shows.
    m_tabs.setActive(-1);
    m_tabs.resetEmptyState();
    enterActiveState();
    m_content->setCurrentWidget(m_emptyState);
    updateCommands();
}

void ApplicationShell::closeActiveTab()
{
    if (activeIndex() >= 0)
        closeTab(activeIndex());
}

void ApplicationShell::nextTab()
{
    if (const std::optional<int> next = nextTabIndex(tabCount(), activeIndex()))
        focusTab(*next);
}

void ApplicationShell::previousTab()
{
    if (const std::optional<int> previous = previousTabIndex(tabCount(), activeIndex()))
        focusTab(*previous);
}

bool ApplicationShell::isDirty() const
{
    return m_tabs.anyDirty();
}

bool ApplicationShell::confirmDiscard()
{
    // Unlike closeTab, this waits for the answer. No dirty tab means true without asking; one
    // dirty tab gets the single-file text, and more get the list text.
    const QStringList dirty = m_tabs.dirtyNames();
    if (dirty.isEmpty())
        return true;
    const QString text = dirty.size() == 1 ? discardOneText(dirty.front()) : discardManyText(dirty);
    return confirmAndWait({QStringLiteral("Discard unsaved changes?"), text, QStringLiteral("Discard"), true});
}

void ApplicationShell::reportFind(const FindReport& report)
{
    // With a document, the report goes through deliverFind for the active tab, so it is kept and
    // marked like any delivery.
    if (const DocumentTab* tab = activeTab(); tab && tab->hasDocument()) {
        deliverFind(tab->id, report);
        return;
    }
    FilterPtr none; // no document: no view to filter
    applyFindReport(live(), report, none);
    updateCommands();
}

bool ApplicationShell::deliverFind(TabId id, const FindReport& report)
{
    // False when the tab is gone or has no document, and then nothing renders.
    const bool delivered = deliverTo(id, [&](DocumentTab& tab) { applyFindReport(tab, report, tab.grid.view.filter); });
    // The filter decides what the grid builds: the active tab shows the result at once, another
    // when it becomes active.
    if (delivered && tabById(id) == activeTab()) {
        renderActiveView();
        updateCommands();
    }
    return delivered;
}

bool ApplicationShell::deliverValidation(TabId id, ValidationResultPtr result)
{
    return deliverTo(id, [&](DocumentTab& tab) {
        // A new result resets the current problem to index -1 with no path key, so no problem from
        // an older result stays marked.
        tab.validation = std::move(result);
        tab.currentDiagnostic = -1;
        tab.currentDiagnosticPk.reset();
    });
}

void ApplicationShell::showMatch(int index)
{
    DocumentTab* tab = activeTab();
    const MatchSetPtr result = tab ? tab->stepped() : nullptr;
    // No stepped result, or an index outside it, is ignored.
    if (!result || index < 0 || std::size_t(index) >= result->size())
        return;
    const Path path = result->path(*tab->store, result->matches()[std::size_t(index)]);
    tab->currentMatch = index;
    tab->currentMatchPk = pathKey(path);
    markTab(*tab);
    if (DocumentView* grid = tab->view(ViewMode::Grid))
        grid->showMatch(path);
    updateCommands();
    // Until the next update, the status bar says where the step went.
    m_status->countLabel()->setText(matchPositionText(std::size_t(index) + 1, *summaryOf(result.get())));
}

void ApplicationShell::showProblem(int index)
{
    DocumentTab* tab = activeTab();
    if (!tab || !tab->validation || index < 0 || std::size_t(index) >= tab->validation->diagnostics().size())
        return;
    const Diagnostic& problem = tab->validation->diagnostics()[std::size_t(index)];
    // The view is switched before the problem is marked. switchView resets the current match but
    // leaves the diagnostic fields alone.
    switchView(ViewMode::Grid);
    tab->currentDiagnostic = index;
    tab->currentDiagnosticPk = pathKey(problem.instancePath);
    markTab(*tab);
    if (DocumentView* grid = tab->view(ViewMode::Grid))
        grid->showProblem(problem.instancePath);
    updateCommands();
}

bool ApplicationShell::deliverTo(TabId id, const std::function<void(DocumentTab&)>& keep)
{
    DocumentTab* tab = tabById(id);
    // Only a tab that still exists and holds a document accepts a delivery.
    if (!tab || !tab->hasDocument())
        return false;
    keep(*tab);
    markTab(*tab);
    return true;
}

void ApplicationShell::markTab(DocumentTab& tab)
{
    // Every view of the tab gets the same marks: the stepped result, the validation, and the
    // current match and problem when their indices fall inside their results. For example,
    // currentMatch -1 leaves no current match.
    ViewMarks marks;
    marks.matches = tab.stepped();
    marks.problems = tab.validation;
    const MatchSetPtr& stepped = tab.stepped();
    if (stepped && tab.currentMatch >= 0 && std::size_t(tab.currentMatch) < stepped->size())
        marks.currentMatch = stepped->matches()[std::size_t(tab.currentMatch)];
    if (tab.validation && tab.currentDiagnostic >= 0
        && std::size_t(tab.currentDiagnostic) < tab.validation->diagnostics().size())
        marks.currentProblem = tab.validation->diagnostics()[std::size_t(tab.currentDiagnostic)].node;
    for (const auto& [mode, view] : tab.views)
        view->setMarks(marks);
}

} // namespace zendrel
