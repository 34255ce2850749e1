/*
 * Builds the main window's chrome and wires it up in a fixed order: layout and theme, empty state,
 * handlers, then the Document gateway, loader, key store and completion gateway, ending with a
 * command update. Toolbar clicks and host hooks route to the same shell actions. Until the host
 * installs an application menu, an application-wide event filter handles keys for this window.
 * Loads report through showBusy and hideBusy, which show a progress row only after a delay.
 * Features place their bars into the tools row.
 */
#include "shell/application_shell.h"

#include "host/command_table.h"
#include "host/main_window.h"
#include "shell/about_dialog.h"
#include "shell/confirm_dialog.h"
#include "shell/document_loader.h"
#include "shell/empty_state_panel.h"
#include "shell/error_panel.h"
#include "shell/help_dialog.h"
#include "shell/shell_status_bar.h"
#include "shell/shell_texts.h"
#include "shell/shell_toolbar.h"
#include "shell/tab_strip.h"
#include "views/grid_view.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace zendrel {

namespace {

// Loads shorter than this finish without the progress row ever flashing up.
constexpr int kBusyDelayMs = 250;

// Appends a rule for the widget with this object name to the shared chrome sheet. Example:
// ("statusBar", "border-top: ...") styles only QWidget#statusBar, with the background plus that
// border; the rule applies only where objectName matches.
QString chromeStyle(const char* objectName, const char* extra = "")
{
    return chromeStyleSheet()
        + QStringLiteral("QWidget#%1 { background: #1f2023; %2 }").arg(QLatin1String(objectName), QLatin1String(extra));
}

} // namespace

// Injected settings and dialogs are used when given; otherwise a QSettings under the application's
// name and the system file dialogs.
ApplicationShell::ApplicationShell(const HostContext& context, ShellOptions options)
    : m_context(context)
    , m_window(context.window)
    , m_settings(options.settings ? std::move(options.settings)
                                  : std::make_unique<QSettings>(QStringLiteral("Zendrel"), QStringLiteral("Zendrel")))
    , m_dialogs(options.dialogs ? std::move(*options.dialogs) : systemFileDialogs(context.window))
{
    // Until the host is connected (step 4) the key state answers from the legacy setting.
    m_settingsKeyStore = std::make_unique<SettingsKeyStore>(*m_settings);
    m_keyState = std::make_unique<KeyState>();
    // The store is set before refresh so the first answer comes from the settings.
    m_keyState->useStore(m_settingsKeyStore.get());
    m_keyState->refresh();
    // 1. Layout with every document command disabled, and the theme.
    m_theme = options.systemPrefersDark ? startupTheme(*m_settings, *options.systemPrefersDark)
                                        : startupTheme(*m_settings);
    // buildLayout must come before applyTheme and attachHandlers, which use the widgets it
    // creates.
    buildLayout();
    applyTheme();
    // 2. Empty state; the theme button's glyph is set by updateCommands below and on toggles.
    m_content->setCurrentWidget(m_emptyState);
    // 3. Handlers of every command, toolbar button and the window.
    attachHandlers();
    // 4. The host connection: the Document gateway with the oversize confirmation.
    m_gateway = std::make_unique<DocumentGateway>(
        *context.commands, [this](const QString& name, std::uint64_t size) { return confirmOversize(name, size); },
        m_dialogs, context.pool);
    DocumentLoader::Handlers handlers;
    // The loader reaches the shell only through these callbacks: reusing an open tab, opening a
    // parsed record, reporting failure as an error toast and picking a file. Without an openFile
    // dialog the pick yields no file.
    handlers.findTab = [this](const QString& path) { return m_tabs.findDocument(path); };
    handlers.focusTab = [this](int index) { focusTab(index); };
    handlers.openParsed = [this](DocumentRecord record, ReadResult parsed) { openRecord(std::move(record), std::move(parsed)); };
    handlers.failed = [this](const QString& text) { showToast(text, ToastKind::Error); };
    handlers.pickFile = [this] { return m_dialogs.openFile ? m_dialogs.openFile() : std::nullopt; };
    m_loader = std::make_unique<DocumentLoader>(*m_gateway, std::move(handlers));
    // Progress starts the delayed busy row; idle hides it at once.
    connect(m_loader.get(), &DocumentLoader::progress, this, &ApplicationShell::showBusy);
    connect(m_loader.get(), &DocumentLoader::idle, this, &ApplicationShell::hideBusy);
    // The credential store, taking over a key an earlier version kept in the settings, and the
    // model completion gateway.
    m_hostKeyStore = std::make_unique<HostKeyStore>(*context.commands);
    connectKeyStore(*m_settings, *m_hostKeyStore, *m_keyState);
    m_completion = std::make_unique<CompletionGateway>(context.commands);
    // 5. Update the commands.
    updateCommands();
}

ApplicationShell::~ApplicationShell()
{
    // The filter goes first so eventFilter is not called while members are torn down.
    qApp->removeEventFilter(this);
    // Feature modules parented here refer to the tabs; they go while everything is intact.
    const QObjectList owned = children(); // a copy: deleting edits the list
    for (QObject* child : owned)
        if (child != m_busyDelay)
            delete child;
    m_loader.reset();
    // The views draw the stores this object owns; they must go first.
    for (const auto& tab : m_tabs)
        delete tab->page.data();
}

void ApplicationShell::buildLayout()
{
    // Rows are stacked top to bottom: toolbar, tab strip, busy row, tools row, content (the only
    // row that stretches) and status bar. The tab strip, busy row and tools row start hidden, and
    // the toast stack is parented to the root without joining the layout.
    m_root = new QWidget;
    m_root->setObjectName(QStringLiteral("shellRoot"));
    m_toolbar = new ShellToolbar;
    m_toolbar->setStyleSheet(chromeStyle("toolbar", "border-bottom: 1px solid #303237;"));
    m_tabStrip = new TabStrip;
    m_tabStrip->setStyleSheet(m_tabStrip->styleSheet() + chromeStyle("tabStrip"));
    m_busyRow = new QWidget;
    m_busyRow->setObjectName(QStringLiteral("busyRow"));
    m_busyRow->setAttribute(Qt::WA_StyledBackground);
    m_busyRow->setStyleSheet(chromeStyle("busyRow", "border-bottom: 1px solid #303237;"));
    m_busyLabel = new QLabel;
    m_busyLabel->setObjectName(QStringLiteral("busyLabel"));
    m_busyBar = new QProgressBar;
    m_busyBar->setRange(0, 0); // the reader and parser report no fraction; show activity
    m_busyBar->setTextVisible(false);
    m_busyBar->setFixedSize(220, 8);
    auto* busyLayout = new QHBoxLayout(m_busyRow);
    busyLayout->setContentsMargins(12, 5, 12, 5);
    busyLayout->addWidget(m_busyLabel);
    busyLayout->addWidget(m_busyBar);
    busyLayout->addStretch();
    m_busyRow->hide();
    // A single-shot timer: showBusy starts it and its timeout shows the busy row.
    m_busyDelay = new QTimer(this);
    m_busyDelay->setSingleShot(true);
    m_busyDelay->setInterval(kBusyDelayMs);
    connect(m_busyDelay, &QTimer::timeout, m_busyRow, &QWidget::show);
    m_toolsRow = new QWidget;
    m_toolsRow->setObjectName(QStringLiteral("toolsRow"));
    m_toolsRow->setAttribute(Qt::WA_StyledBackground);
    m_toolsRow->setStyleSheet(chromeStyle("toolsRow", "border-bottom: 1px solid #303237;"));
    auto* toolsLayout = new QVBoxLayout(m_toolsRow);
    toolsLayout->setContentsMargins(0, 0, 0, 0);
    toolsLayout->setSpacing(0);
    m_toolsRow->hide();
    // The content stack starts with the empty state and the error panel.
    m_content = new QStackedWidget;
    m_content->setObjectName(QStringLiteral("contentArea"));
    m_emptyState = new EmptyStatePanel;
    m_errorPanel = new ErrorPanel;
    m_content->addWidget(m_emptyState);
    m_content->addWidget(m_errorPanel);
    m_status = new ShellStatusBar;
    m_status->setStyleSheet(chromeStyle("statusBar", "border-top: 1px solid #303237;"));
    auto* layout = new QVBoxLayout(m_root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_tabStrip);
    layout->addWidget(m_busyRow);
    layout->addWidget(m_toolsRow);
    layout->addWidget(m_content, 1);
    layout->addWidget(m_status);
    m_tabStrip->hide();
    m_toasts = new ToastStack(m_root);
    m_window->setCentralWidget(m_root);
}

void ApplicationShell::applyTheme()
{
    m_emptyState->setTheme(m_theme);
    m_errorPanel->setTheme(m_theme);
    // Grid views get the dark flag and each tab page gets the content style of the current theme;
    // tabs whose view or page is gone are skipped.
    for (const auto& tab : m_tabs)
        if (auto* grid = qobject_cast<GridView*>(tab->gridView.data()))
            grid->setDark(m_theme == Theme::Dark);
    for (const auto& tab : m_tabs)
        if (tab->page)
            tab->page->setStyleSheet(contentPanelStyle(m_theme));
}

void ApplicationShell::attachHandlers()
{
    connect(m_toolbar, &ShellToolbar::clicked, this, &ApplicationShell::onToolbar);
    connect(m_tabStrip, &TabStrip::activated, this, &ApplicationShell::focusTab);
    connect(m_tabStrip, &TabStrip::closeRequested, this, &ApplicationShell::closeTab);
    // Until the host installs the menu, the window handles the key subset itself.
    qApp->installEventFilter(this);
    // Once the menu exists, the flag makes eventFilter pass keys through and the filter is
    // removed.
    connect(m_window, &MainWindow::menuInstalled, this, [this] {
        m_menuInstalled = true;
        qApp->removeEventFilter(this);
    });
}

void ApplicationShell::onToolbar(ToolbarButton which)
{
    // Expand all from the toolbar passes false, while the host's expandAll hook passes true.
    switch (which) {
    case ToolbarButton::Open: pickAndOpen(); break;
    case ToolbarButton::Save: save(); break;
    case ToolbarButton::Undo: undo(); break;
    case ToolbarButton::Redo: redo(); break;
    case ToolbarButton::ExpandAll: expandAll(false); break;
    case ToolbarButton::CollapseAll: collapseAll(); break;
    case ToolbarButton::Search: toggleSearch(); break;
    case ToolbarButton::Query: toggleQuery(); break;
    case ToolbarButton::Explain: explain(); break;
    case ToolbarButton::Validate: validate(); break;
    case ToolbarButton::Grid: switchView(ViewMode::Grid); break;
    case ToolbarButton::Tree: switchView(ViewMode::Tree); break;
    case ToolbarButton::Flat: switchView(ViewMode::Flat); break;
    case ToolbarButton::Help: help(); break;
    case ToolbarButton::Theme: toggleTheme(); break;
    }
    updateCommands(); // also restores the pressed state a click may have flipped
}

void ApplicationShell::addFeature(ShellFeature& feature)
{
    // Adding a feature twice does nothing.
    if (std::find(m_features.begin(), m_features.end(), &feature) != m_features.end())
        return;
    m_features.push_back(&feature);
    for (ShellBar which : {ShellBar::Search, ShellBar::Query, ShellBar::Validate}) {
        QWidget* bar = feature.bar(which);
        // A bar already in the tools row is not added again, even when another feature returns the
        // same widget. New bars join hidden, and setBarsOpen then shows those the live tab has
        // open.
        if (!bar || m_toolsRow->layout()->indexOf(bar) >= 0)
            continue;
        m_toolsRow->layout()->addWidget(bar);
        bar->hide();
    }
    setBarsOpen(live().searchBar.open, live().queryBar.open);
}

void ApplicationShell::removeFeature(ShellFeature& feature)
{
    std::erase(m_features, &feature);
    // The feature's bars are taken out of the layout, not deleted, and updateToolsRow refreshes
    // the row.
    for (ShellBar which : {ShellBar::Search, ShellBar::Query, ShellBar::Validate})
        if (QWidget* bar = feature.bar(which))
            m_toolsRow->layout()->removeWidget(bar);
    updateToolsRow();
}

ShellHooks ApplicationShell::hooks()
{
    // Every hook captures this shell, so the hooks must not be called after it is destroyed.
    ShellHooks hooks;
    hooks.openPaths = [this](const QStringList& paths) { openPaths(paths); };
    hooks.pickAndOpen = [this] { pickAndOpen(); };
    hooks.save = [this] { save(); };
    hooks.saveAs = [this] { saveAs(); };
    hooks.undo = [this] { undo(); };
    hooks.redo = [this] { redo(); };
    hooks.find = [this] { find(); };
    hooks.structuralQuery = [this] { structuralQuery(); };
    hooks.expandAll = [this] { expandAll(true); };
    hooks.about = [this] { about(); };
    hooks.help = [this] { help(); };
    hooks.closeTab = [this] { closeActiveTab(); };
    hooks.nextTab = [this] { nextTab(); };
    hooks.previousTab = [this] { previousTab(); };
    hooks.isDirty = [this] { return isDirty(); };
    hooks.confirmDiscard = [this] { return confirmDiscard(); };
    return hooks;
}

void ApplicationShell::connectToHost()
{
    TitleSetter setter = connectShell(m_context, hooks());
    m_titleSetter = std::move(setter);
    // The menu may already exist before the connection, so the window is asked directly as well as
    // through menuInstalled; either way the filter is removed.
    m_menuInstalled = m_menuInstalled || m_window->hasApplicationMenu();
    if (m_menuInstalled)
        qApp->removeEventFilter(this);
    updateCommands();
}

void ApplicationShell::showToast(const QString& text, ToastKind kind)
{
    m_toasts->show(text, kind);
}

void ApplicationShell::askAboutTab(TabId id, const Question& question,
                                   std::function<void(DocumentTab& tab, bool yes)> answered)
{
    // The QPointer detects that the shell itself was destroyed while the dialog was open; answered
    // runs only with a live tab and a non-empty function.
    QPointer<ApplicationShell> self(this);
    ConfirmDialog::ask(m_root, question, [self, id, answered = std::move(answered)](bool yes) {
        // Other events ran while the question was open: the tab may be gone.
        DocumentTab* tab = self ? self->tabById(id) : nullptr;
        if (tab && answered)
            answered(*tab, yes);
    });
}

bool ApplicationShell::confirmAndWait(const Question& question)
{
    // Blocks until the question is answered; confirmOversize uses it for the gateway's large-file
    // check during a load.
    return ConfirmDialog::askAndWait(m_root, question);
}

bool ApplicationShell::confirmOversize(const QString& fileName, std::uint64_t size)
{
    return confirmAndWait({QStringLiteral("Large file"), oversizeText(fileName, size), QStringLiteral("Open anyway")});
}

void ApplicationShell::help()
{
    // While m_helpDialog is set, a second request is ignored, so at most one help dialog is open.
    if (m_helpDialog)
        return;
    auto* dialog = new HelpDialog(m_root);
    m_helpDialog = dialog;
    dialog->open();
}

void ApplicationShell::about()
{
    // The same guard keeps at most one about dialog open.
    if (m_aboutDialog)
        return;
    auto* dialog = new AboutDialog(m_root);
    m_aboutDialog = dialog;
    dialog->open();
}

void ApplicationShell::toggleTheme()
{
    // The new theme is stored before it is applied, then the active view is redrawn and commands
    // are updated.
    m_theme = toggled(m_theme);
    storeTheme(*m_settings, m_theme);
    applyTheme();
    renderActiveView();
    updateCommands();
}

void ApplicationShell::quit()
{
    m_window->close();
}

void ApplicationShell::showBusy(const QString& text)
{
    // The label updates on every report. The timer starts only while the row is hidden and no
    // delay is pending, so steady progress does not keep pushing the delay back.
    m_busyLabel->setText(text);
    if (!m_busyRow->isVisible() && !m_busyDelay->isActive())
        m_busyDelay->start();
}

void ApplicationShell::hideBusy()
{
    // Stopping the timer keeps a pending delay from showing the row after the load has ended.
    m_busyDelay->stop();
    m_busyRow->hide();
}

bool ApplicationShell::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses are considered, and only while no menu is installed and the target widget
    // is inside this main window. Those go to handleWindowKey; a handled key is consumed, and
    // every other event goes on to the default filter.
    if (event->type() != QEvent::KeyPress || m_menuInstalled)
        return QObject::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != m_window)
        return QObject::eventFilter(watched, event);
    return handleWindowKey(static_cast<QKeyEvent*>(event)) || QObject::eventFilter(watched, event);
}

} // namespace zendrel
