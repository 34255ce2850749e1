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

#include <QDir>
#include <QFileInfo>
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

// One text per file whatever the spelling: links and "." / ".." resolved where the file exists.
QString canonicalFilePath(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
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

int ApplicationShell::findTab(const QString& absPath) const
{
    const int open = findAnyTab(canonicalFilePath(absPath));
    // A tab showing a read error is read again, not focused.
    return open >= 0 && !m_tabs[open]->parseError ? open : -1;
}

int ApplicationShell::findAnyTab(const QString& canonicalPath) const
{
    if (canonicalPath.isEmpty())
        return -1;
    for (int i = 0; i < tabCount(); ++i)
        if (m_tabs[i]->canonicalPath == canonicalPath)
            return i;
    return -1;
}

DocumentTab* ApplicationShell::tabById(TabId id) const
{
    const int index = indexOf(id);
    return index >= 0 ? m_tabs[index].get() : nullptr;
}

int ApplicationShell::indexOf(TabId id) const
{
    for (int i = 0; i < tabCount(); ++i)
        if (m_tabs[i]->id == id)
            return i;
    return -1;
}

DocumentTab* ApplicationShell::activeTab() const
{
    return m_active >= 0 ? m_tabs[m_active].get() : nullptr;
}

TabState& ApplicationShell::stateOf(int index)
{
    if (index == m_active)
        return m_live;
    return *m_tabs.at(index);
}

GridView* ApplicationShell::activeGridView() const
{
    const DocumentTab* tab = activeTab();
    return tab ? qobject_cast<GridView*>(tab->gridView.data()) : nullptr;
}

void ApplicationShell::openRecord(DocumentRecord record, ReadResult parsed)
{
    if (const int open = findTab(record.absPath); open >= 0) {
        focusTab(open);
        return;
    }
    auto tab = std::make_unique<DocumentTab>();
    tab->id = ++m_lastTabId;
    tab->absPath = record.absPath;
    tab->canonicalPath = canonicalFilePath(record.absPath);
    tab->fileName = record.name;
    tab->doc = std::move(record);
    if (parsed.store) {
        tab->store = std::make_unique<DocumentStore>(std::move(*parsed.store));
        tab->journal = std::make_unique<EditJournal>(*tab->store);
        budgetedExpansion(*tab->store, tab->store->root(), Path{}, tab->grid.view);
        buildViews(*tab);
    } else {
        tab->parseError = TabParseError{tab->fileName, parsed.error.value_or(ParseError{})};
    }
    if (const int stale = findAnyTab(tab->canonicalPath); stale >= 0) {
        replaceErrorTab(stale, std::move(tab));
        return;
    }
    leaveActiveTab();
    m_tabs.push_back(std::move(tab));
    loadTab(tabCount() - 1);
    if (m_ext.tabCreated)
        m_ext.tabCreated(m_active);
    showActiveTab(false); // a new grid view has just rendered itself
    emit tabsChanged();
}

void ApplicationShell::replaceErrorTab(int index, std::unique_ptr<DocumentTab> tab)
{
    // The file read again takes the error tab's place in the strip.
    leaveActiveTab();
    if (m_ext.tabClosing)
        m_ext.tabClosing(index);
    m_tabs[index] = std::move(tab);
    loadTab(index);
    if (m_ext.tabCreated)
        m_ext.tabCreated(index);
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
    if (m_active < 0)
        return;
    if (m_ext.closeOverlays)
        m_ext.closeOverlays();
    if (m_ext.cancelRuns)
        m_ext.cancelRuns();
    if (m_ext.writeBarStates)
        m_ext.writeBarStates(m_live);
    static_cast<TabState&>(*m_tabs[m_active]) = m_live;
}

void ApplicationShell::loadTab(int index)
{
    m_active = index;
    m_live = static_cast<const TabState&>(*m_tabs[index]);
}

void ApplicationShell::focusTab(int index)
{
    if (index == m_active || index < 0 || index >= tabCount())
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
        page->setCurrentIndex(viewIndex(m_live.viewMode));
        m_content->setCurrentWidget(page);
    }
    if (m_ext.restoreBars)
        m_ext.restoreBars(m_live, m_live.viewMode != ViewMode::Tree);
    setBarsOpen(m_live.searchBar.open, m_live.queryBar.open);
    if (render)
        renderActiveView();
    updateCommands();
}

void ApplicationShell::setBarsOpen(bool search, bool query)
{
    m_live.searchBar.open = search;
    m_live.queryBar.open = query;
    if (m_ext.searchBar)
        m_ext.searchBar->setVisible(search);
    if (m_ext.queryBar)
        m_ext.queryBar->setVisible(query);
    if (m_ext.validateBar)
        m_ext.validateBar->setVisible(m_live.validateBarOpen);
    updateToolsRow();
}

void ApplicationShell::updateToolsRow()
{
    const bool any = m_live.searchBar.open || m_live.queryBar.open || m_live.validateBarOpen;
    m_toolsRow->setVisible(any);
}

void ApplicationShell::closeTab(int index)
{
    if (index < 0 || index >= tabCount())
        return;
    const DocumentTab& closing = *m_tabs[index];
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
    if (m_ext.tabClosing)
        m_ext.tabClosing(index);
    const bool wasActive = index == m_active;
    if (wasActive) {
        if (m_ext.closeOverlays)
            m_ext.closeOverlays();
        if (m_ext.cancelRuns)
            m_ext.cancelRuns();
    }
    const std::optional<int> next = activeAfterClose(tabCount(), m_active, index);
    std::unique_ptr<DocumentTab> removed = std::move(m_tabs[index]);
    m_tabs.erase(m_tabs.begin() + index);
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
        m_active = *next;
        updateCommands();
        updateToolsRow();
    }
    emit tabsChanged();
}

void ApplicationShell::resetToEmpty()
{
    m_active = -1;
    m_live = TabState{};
    if (m_ext.restoreBars)
        m_ext.restoreBars(m_live, true);
    setBarsOpen(false, false);
    m_content->setCurrentWidget(m_emptyState);
    updateCommands();
}

void ApplicationShell::closeActiveTab()
{
    if (m_active >= 0)
        closeTab(m_active);
}

void ApplicationShell::nextTab()
{
    if (const std::optional<int> next = nextTabIndex(tabCount(), m_active))
        focusTab(*next);
}

void ApplicationShell::previousTab()
{
    if (const std::optional<int> previous = previousTabIndex(tabCount(), m_active))
        focusTab(*previous);
}

bool ApplicationShell::isDirty() const
{
    for (const auto& tab : m_tabs)
        if (tab->isDirty())
            return true;
    return false;
}

bool ApplicationShell::confirmDiscard()
{
    QStringList dirty;
    for (const auto& tab : m_tabs)
        if (tab->isDirty())
            dirty << tab->fileName;
    if (dirty.isEmpty())
        return true;
    const QString text = dirty.size() == 1 ? discardOneText(dirty.front()) : discardManyText(dirty);
    return confirmAndWait({QStringLiteral("Discard unsaved changes?"), text, QStringLiteral("Discard"), true});
}

} // namespace zendrel
