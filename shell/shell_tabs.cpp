// The tab list of the application shell: opening, switching, showing and closing tabs.

#include "shell/application_shell.h"

#include "host/main_window.h"
#include "shell/confirm_dialog.h"
#include "shell/document_loader.h"
#include "shell/empty_state_panel.h"
#include "shell/error_panel.h"
#include "shell/shell_texts.h"
#include "views/grid_model.h"
#include "views/grid_view.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zendrel {

namespace {

// Stand-in page for a view whose widget has not been built into the program.
QWidget* pendingViewPage(const QString& name)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("contentPanel"));
    page->setAttribute(Qt::WA_StyledBackground);
    auto* label = new QLabel(QStringLiteral("The %1 view is not part of this build.").arg(name));
    label->setProperty("muted", true);
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(label);
    return page;
}

int viewIndex(ViewMode mode)
{
    return static_cast<int>(mode);
}

} // namespace

void ApplicationShell::openPaths(const QStringList& paths)
{
    m_loader->openPaths(paths);
}

void ApplicationShell::pickAndOpen()
{
    m_loader->pickAndOpen();
}

GridView* ApplicationShell::activeGridView() const
{
    const DocumentTab* tab = activeTab();
    return tab ? qobject_cast<GridView*>(tab->gridView.data()) : nullptr;
}

void ApplicationShell::openRecord(DocumentRecord record, ReadResult parsed)
{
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
    if (parsed.store) {
        tab->store = std::make_unique<DocumentStore>(std::move(*parsed.store));
        tab->journal = std::make_unique<EditJournal>(*tab->store);
        budgetedExpansion(*tab->store, tab->store->root(), tab->grid.view);
        buildViews(*tab);
    } else {
        tab->parseError = TabParseError{tab->fileName, parsed.error.value_or(ParseError{})};
    }
    if (const int stale = m_tabs.findAny(tab->canonicalPath); stale >= 0) {
        replaceErrorTab(stale, std::move(tab));
        return;
    }
    leaveActiveTab();
    DocumentTab& created = *tab;
    loadTab(m_tabs.append(std::move(tab)));
    forEachFeature([&](ShellFeature& f) { f.tabCreated(created); });
    showActiveTab(false); // a new grid view has just rendered itself
    emit tabsChanged();
}

void ApplicationShell::replaceErrorTab(int index, std::unique_ptr<DocumentTab> tab)
{
    // The file read again takes the error tab's place in the strip.
    leaveActiveTab();
    forEachFeature([&](ShellFeature& f) { f.tabClosing(m_tabs.at(index)); });
    DocumentTab& created = *tab;
    std::unique_ptr<DocumentTab> stale = m_tabs.replace(index, std::move(tab));
    delete stale->page.data(); // an error tab has no views; should it ever, they go first
    stale.reset();
    loadTab(index);
    forEachFeature([&](ShellFeature& f) { f.tabCreated(created); });
    showActiveTab();
    emit tabsChanged();
}

void ApplicationShell::buildViews(DocumentTab& tab)
{
    auto* page = new QStackedWidget;
    page->setObjectName(QStringLiteral("documentPage"));
    page->setStyleSheet(contentPanelStyle(m_theme));
    auto* grid = new GridView;
    grid->setObjectName(QStringLiteral("gridView"));
    grid->setDark(m_theme == Theme::Dark);
    grid->setFileName(tab.fileName);
    grid->setDocument(tab.store.get(), &tab.grid);
    grid->refreshCommands = [this] { updateCommands(); };
    grid->ask = [this, id = tab.id](const QString& title, const QString& text, const QString& label,
                                    std::function<void()> proceed) {
        askAboutTab(id, Question{title, text, label}, [proceed = std::move(proceed)](DocumentTab&, bool yes) {
            if (yes)
                proceed();
        });
    };
    tab.gridView = grid;
    tab.treeView = pendingViewPage(QStringLiteral("tree"));
    tab.flatView = pendingViewPage(QStringLiteral("flat"));
    page->addWidget(grid);
    page->addWidget(tab.treeView);
    page->addWidget(tab.flatView);
    tab.page = page;
    m_content->addWidget(page);
}

void ApplicationShell::leaveActiveTab()
{
    DocumentTab* tab = activeTab();
    if (!tab)
        return;
    forEachFeature([](ShellFeature& f) { f.closeOverlays(); });
    forEachFeature([](ShellFeature& f) { f.cancelRuns(); });
    forEachFeature([&](ShellFeature& f) { f.leavingTab(*tab); });
}

void ApplicationShell::loadTab(int index)
{
    m_tabs.setActive(index);
}

void ApplicationShell::focusTab(int index)
{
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
        page->setCurrentIndex(viewIndex(live().viewMode));
        m_content->setCurrentWidget(page);
    }
    enterActiveState();
    if (render)
        renderActiveView();
    updateCommands();
}

void ApplicationShell::setBarsOpen(bool search, bool query)
{
    TabState& state = live();
    state.searchBar.open = search;
    state.queryBar.open = query;
    if (QWidget* bar = barWidget(ShellBar::Search))
        bar->setVisible(search);
    if (QWidget* bar = barWidget(ShellBar::Query))
        bar->setVisible(query);
    if (QWidget* bar = barWidget(ShellBar::Validate))
        bar->setVisible(state.validateBarOpen);
    updateToolsRow();
}

QWidget* ApplicationShell::barWidget(ShellBar which) const
{
    for (ShellFeature* feature : m_features)
        if (QWidget* bar = feature->bar(which))
            return bar;
    return nullptr;
}

void ApplicationShell::enterActiveState()
{
    const TabState& state = live();
    forEachFeature([&](ShellFeature& f) { f.enteredTab(state, state.viewMode != ViewMode::Tree); });
    setBarsOpen(state.searchBar.open, state.queryBar.open);
}

void ApplicationShell::updateToolsRow()
{
    const TabState& state = live();
    const bool any = state.searchBar.open || state.queryBar.open || state.validateBarOpen;
    m_toolsRow->setVisible(any);
}

void ApplicationShell::closeTab(int index)
{
    if (index < 0 || index >= tabCount())
        return;
    const DocumentTab& closing = m_tabs.at(index);
    if (!closing.isDirty()) {
        removeTab(index);
        return;
    }
    const Question question{QStringLiteral("Discard unsaved changes?"), discardOneText(closing.fileName),
                           QStringLiteral("Discard"), /*destructive=*/true};
    askAboutTab(closing.id, question, [this](DocumentTab& tab, bool yes) {
        if (yes)
            removeTab(indexOf(tab.id));
    });
}

void ApplicationShell::removeTab(int index)
{
    const bool wasActive = index == activeIndex();
    if (wasActive) {
        forEachFeature([](ShellFeature& f) { f.closeOverlays(); });
        forEachFeature([](ShellFeature& f) { f.cancelRuns(); });
    }
    forEachFeature([&](ShellFeature& f) { f.tabClosing(m_tabs.at(index)); });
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
    const QStringList dirty = m_tabs.dirtyNames();
    if (dirty.isEmpty())
        return true;
    const QString text = dirty.size() == 1 ? discardOneText(dirty.front()) : discardManyText(dirty);
    return confirmAndWait({QStringLiteral("Discard unsaved changes?"), text, QStringLiteral("Discard"), true});
}

bool ApplicationShell::deliverMatches(TabId id, MatchSetPtr matches)
{
    return deliverTo(id, [&](DocumentTab& tab) {
        tab.matches = std::move(matches);
        tab.currentMatch = -1;
        tab.currentMatchPk.reset();
    });
}

bool ApplicationShell::deliverValidation(TabId id, ValidationResultPtr result)
{
    return deliverTo(id, [&](DocumentTab& tab) {
        tab.validation = std::move(result);
        tab.currentDiagnostic = -1;
        tab.currentDiagnosticPk.reset();
    });
}

bool ApplicationShell::deliverTo(TabId id, const std::function<void(DocumentTab&)>& keep)
{
    DocumentTab* tab = tabById(id);
    if (!tab || !tab->hasDocument())
        return false;
    keep(*tab);
    markTab(*tab);
    return true;
}

void ApplicationShell::markTab(DocumentTab& tab)
{
    auto* grid = qobject_cast<GridView*>(tab.gridView.data());
    if (!grid)
        return;
    ViewMarks marks;
    marks.matches = tab.matches;
    marks.problems = tab.validation;
    if (tab.matches && tab.currentMatch >= 0 && std::size_t(tab.currentMatch) < tab.matches->size())
        marks.currentMatch = tab.matches->matches()[std::size_t(tab.currentMatch)];
    if (tab.validation && tab.currentDiagnostic >= 0
        && std::size_t(tab.currentDiagnostic) < tab.validation->diagnostics().size())
        marks.currentProblem = tab.validation->diagnostics()[std::size_t(tab.currentDiagnostic)].node;
    grid->setMarkInputs(std::move(marks));
}

} // namespace zendrel
