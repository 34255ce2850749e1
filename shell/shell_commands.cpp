// The command layer of the application shell: enablement and labels, the commands themselves
// and the window's own key handling before the menu is installed.

#include "shell/application_shell.h"

#include "host/main_window.h"
#include "host/qt_wtf8.h"
#include "shell/shell_status_bar.h"
#include "shell/shell_texts.h"
#include "shell/shell_toolbar.h"
#include "shell/tab_strip.h"
#include "views/grid_model.h"
#include "views/grid_view.h"
#include "views/qt_text_locale.h"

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

// Digit grouping of the user's locale; comparison and lower-casing as the plain fallback.
bool isTextInput(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

} // namespace

bool ApplicationShell::hasDocument() const
{
    const DocumentTab* tab = activeTab();
    return tab && tab->hasDocument();
}

QString ApplicationShell::titleText() const
{
    const DocumentTab* tab = activeTab();
    return zendrel::titleText(tab ? std::optional<QString>(tab->fileName) : std::nullopt, tab && tab->isDirty());
}

void ApplicationShell::updateCommands()
{
    if (activeIndex() >= 0 && live().searchResult.has_value())
        live().searchBar.count = matchCountText(live().searchResult, std::nullopt);
    else
        live().searchBar.count.clear();
    if (activeIndex() >= 0 && live().queryResult.has_value())
        live().queryBar.count = matchCountText(std::nullopt, live().queryResult);
    updateToolbar();
    updateStatus();
    updateTabStrip();
    const QString title = titleText();
    if (m_titleSetter)
        m_titleSetter(title);
    emit commandsUpdated();
}

void ApplicationShell::updateToolbar()
{
    const DocumentTab* tab = activeTab();
    const bool doc = hasDocument();
    const bool notFlat = doc && live().viewMode != ViewMode::Flat;
    const auto set = [this](ToolbarButton which, bool enabled) { m_toolbar->button(which)->setEnabled(enabled); };
    const auto press = [this](ToolbarButton which, bool pressed) { m_toolbar->button(which)->setChecked(pressed); };
    set(ToolbarButton::Open, true);
    set(ToolbarButton::Save, doc && tab->isDirty() && !live().saving);
    m_toolbar->button(ToolbarButton::Save)->setText(doc && live().saving ? QStringLiteral("Saving\u2026") : QStringLiteral("Save"));
    set(ToolbarButton::Undo, doc && tab->journal->canUndo());
    set(ToolbarButton::Redo, doc && tab->journal->canRedo());
    set(ToolbarButton::ExpandAll, notFlat);
    set(ToolbarButton::CollapseAll, notFlat);
    set(ToolbarButton::Search, doc);
    set(ToolbarButton::Query, doc);
    set(ToolbarButton::Explain, true);
    set(ToolbarButton::Validate, doc);
    set(ToolbarButton::Grid, doc);
    set(ToolbarButton::Tree, doc);
    set(ToolbarButton::Flat, doc);
    set(ToolbarButton::Help, true);
    set(ToolbarButton::Theme, true);
    press(ToolbarButton::Search, live().searchBar.open);
    press(ToolbarButton::Query, live().queryBar.open);
    press(ToolbarButton::Grid, doc && live().viewMode == ViewMode::Grid);
    press(ToolbarButton::Tree, doc && live().viewMode == ViewMode::Tree);
    press(ToolbarButton::Flat, doc && live().viewMode == ViewMode::Flat);
    m_toolbar->button(ToolbarButton::Theme)->setText(themeGlyph(m_theme));
    m_toolbar->fileLabel()->setFullText(tab ? tab->fileName : QStringLiteral("No file open"));
    m_toolbar->dirtyDot()->setVisible(tab && tab->isDirty());
}

void ApplicationShell::updateStatus()
{
    const DocumentTab* tab = activeTab();
    if (!tab) {
        m_status->setFields({}, {}, {});
        return;
    }
    m_status->setFields(QString::fromStdString(tab->grid.statusInfo), toQString(tab->grid.statusPath),
                        matchCountText(live().searchResult, live().queryResult));
}

void ApplicationShell::updateTabStrip()
{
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
    if (live().viewMode == ViewMode::Grid)
        if (GridView* grid = activeGridView())
            grid->render();
}

void ApplicationShell::switchView(ViewMode mode)
{
    DocumentTab* tab = activeTab();
    if (!hasDocument() || live().viewMode == mode)
        return;
    live().viewMode = mode;
    live().currentMatch = -1;
    live().currentMatchPk.reset();
    markTab(*tab);
    static_cast<QStackedWidget*>(tab->page.data())->setCurrentIndex(static_cast<int>(mode));
    forEachFeature([&](ShellFeature& f) { f.enteredTab(live(), mode != ViewMode::Tree); });
    renderActiveView();
    updateCommands();
}

void ApplicationShell::find()
{
    if (hasDocument() && live().viewMode == ViewMode::Tree)
        switchView(ViewMode::Grid);
    setBarsOpen(true, false);
    runFeatureCommand(ShellCommand::FocusSearchBar);
    updateCommands();
}

void ApplicationShell::structuralQuery()
{
    if (hasDocument() && live().viewMode == ViewMode::Tree)
        switchView(ViewMode::Grid);
    setBarsOpen(false, true);
    runFeatureCommand(ShellCommand::FocusQueryBar);
    updateCommands();
}

void ApplicationShell::toggleSearch()
{
    if (live().searchBar.open) {
        setBarsOpen(false, live().queryBar.open);
        updateCommands();
    } else {
        find();
    }
}

void ApplicationShell::toggleQuery()
{
    if (live().queryBar.open) {
        setBarsOpen(live().searchBar.open, false);
        updateCommands();
    } else {
        structuralQuery();
    }
}

void ApplicationShell::expandAll(bool fromMenu)
{
    DocumentTab* tab = activeTab();
    if (!hasDocument() || (!fromMenu && live().viewMode == ViewMode::Flat))
        return;
    if (live().viewMode != ViewMode::Tree) {
        if (GridView* grid = activeGridView())
            grid->expandAll();
        updateCommands();
        return;
    }
    const auto expandTree = [this](DocumentTab& target) {
        const DocumentStore& store = *target.store;
        const std::size_t closed = fullExpansion(store, Path{}, target.treeState);
        target.grid.statusInfo = expandAllNotice(closed, QtTextLocale());
        if (&target == activeTab())
            renderActiveView();
        updateCommands();
    };
    const DocumentStore& store = *tab->store;
    if (descendantCount(store, store.root(), kExpandAllThreshold) <= kExpandAllThreshold) {
        expandTree(*tab);
        return;
    }
    const Question question{QStringLiteral("Expand all?"), QString::fromStdString(expandAllQuestionText(QtTextLocale())),
                           QStringLiteral("Expand anyway")};
    askAboutTab(tab->id, question, [expandTree](DocumentTab& target, bool yes) {
        if (yes)
            expandTree(target);
    });
}

void ApplicationShell::collapseAll()
{
    DocumentTab* tab = activeTab();
    if (!hasDocument() || live().viewMode == ViewMode::Flat)
        return;
    if (live().viewMode == ViewMode::Tree) {
        tab->grid.statusInfo.clear();
        collapseAllOf(tab->treeState);
        renderActiveView();
    } else if (GridView* grid = activeGridView()) {
        grid->collapseAll();
    }
    updateCommands();
}

void ApplicationShell::undo()
{
    DocumentTab* tab = activeTab();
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

void ApplicationShell::save()
{
    runFeatureCommand(ShellCommand::Save);
}

void ApplicationShell::saveAs()
{
    runFeatureCommand(ShellCommand::SaveAs);
}

void ApplicationShell::explain()
{
    runFeatureCommand(ShellCommand::Explain);
}

void ApplicationShell::validate()
{
    if (hasDocument())
        runFeatureCommand(ShellCommand::Validate);
}

void ApplicationShell::notifyAfterEdit()
{
    forEachFeature([](ShellFeature& f) { f.afterEdit(); });
}

void ApplicationShell::runFeatureCommand(ShellCommand command)
{
    for (ShellFeature* feature : std::vector<ShellFeature*>(m_features))
        if (feature->runCommand(command))
            return;
}

bool ApplicationShell::handleWindowKey(QKeyEvent* event)
{
    // Only the first delivery counts; keys typed into text fields, the bars and the cell editor stay there.
    QWidget* focus = QApplication::focusWidget();
    if (focus && (isTextInput(focus) || m_toolsRow->isAncestorOf(focus)))
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & (Qt::ControlModifier | Qt::MetaModifier);
    const bool shift = mods & Qt::ShiftModifier;
    if (!ctrl)
        return false;
    switch (event->key()) {
    case Qt::Key_Tab: shift ? previousTab() : nextTab(); return true;
    case Qt::Key_Backtab: previousTab(); return true;
    case Qt::Key_W: closeActiveTab(); return true;
    case Qt::Key_S: save(); return true;
    case Qt::Key_F: shift ? structuralQuery() : find(); return true;
    case Qt::Key_Z: shift ? redo() : undo(); return true;
    default: return false;
    }
}

} // namespace zendrel
