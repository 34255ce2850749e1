#pragma once
// The application shell: the tabs and the life of each open document, the toolbar, commands and
// key bindings, the theme, toasts and dialogs, built into the host's main window.

#include "host/completion_gateway.h"
#include "host/connect_shell.h"
#include "host/document_gateway.h"
#include "host/host_context.h"
#include "host/key_store.h"
#include "host/shell_hooks.h"
#include "core/read_document.h"
#include "shell/confirm_dialog.h"
#include "shell/document_tab.h"
#include "shell/shell_commands_table.h"
#include "shell/shell_feature.h"
#include "shell/shell_services.h"
#include "shell/tab_manager.h"
#include "shell/theme.h"
#include "shell/toast_stack.h"
#include "shell/view_factory.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSettings;
class QStackedWidget;
class QTimer;
class QLabel;
class QProgressBar;

namespace zendrel {

class DocumentLoader;
class EmptyStatePanel;
class ErrorPanel;
class MainWindow;
class ShellStatusBar;
class ShellToolbar;
class TabStrip;

struct ShellOptions {
    std::unique_ptr<QSettings> settings;   // none: the application's settings store
    std::optional<FileDialogs> dialogs;    // none: the system's file dialogs
    std::optional<bool> systemPrefersDark; // none: ask the platform
};

class ApplicationShell : public QObject, public ShellServices {
    Q_OBJECT
public:
    // Builds the interface inside context.window (start-up steps up to updating the commands).
    ApplicationShell(const HostContext& context, ShellOptions options = {});
    ~ApplicationShell() override;

    // The last start-up step: hands the operations and the menu to the host, which opens the
    // queued paths.
    void connectToHost();
    ShellHooks hooks();

    // The view of each mode comes from its registered factory; a mode with none shows an
    // empty page. Register before the first tab opens.
    void addView(ViewFactory factory);

    void addFeature(ShellFeature& feature) override;
    void removeFeature(ShellFeature& feature) override;
    // The registered feature of this type, or null.
    template <typename T>
    T* feature() const
    {
        for (ShellFeature* f : m_features)
            if (auto* found = dynamic_cast<T*>(f))
                return found;
        return nullptr;
    }

    // Documents and tabs.
    void openPaths(const QStringList& paths);
    void pickAndOpen();
    bool isDirty() const;
    bool confirmDiscard();
    void openRecord(DocumentRecord record, ReadResult parsed);
    void focusTab(int index);
    void closeTab(int index);
    void closeActiveTab();
    void nextTab();
    void previousTab();
    const TabManager& tabs() const override { return m_tabs; }
    int tabCount() const { return m_tabs.count(); }
    int activeIndex() const { return m_tabs.activeIndex(); }
    DocumentTab* activeTab() const override { return m_tabs.active(); }
    DocumentTab& tab(int index) const { return m_tabs.at(index); }
    // The open tab with this id, or null once it was closed; its index, or -1.
    DocumentTab* tabById(TabId id) const override { return m_tabs.byId(id); }
    int indexOf(TabId id) const { return m_tabs.indexOf(id); }
    TabState& live() override { return m_tabs.activeState(); }
    const TabState& live() const { return m_tabs.activeState(); }
    DocumentView* activeView() const override;

    // Results (see ShellServices). The current match or problem starts again.
    void reportFind(const FindReport& report) override;
    bool deliverFind(TabId id, const FindReport& report) override;
    bool deliverValidation(TabId id, ValidationResultPtr result) override;
    void showMatch(int index) override;
    void showProblem(int index) override;

    // Commands (the table's actions; commands() for the table itself).
    ShellCommands& commands() override { return m_commands; }
    void switchView(ViewMode mode);
    void find();
    void structuralQuery();
    void toggleSearch();
    void toggleQuery();
    // On the active view, or on the grid when the active view does not expand (the menu item
    // works in every view).
    void expandAll();
    void collapseAll();
    void undo();
    void redo();
    void help();
    void about();
    void toggleTheme();
    void quit();

    // Runs the command with this id as its menu item would; false when there is none.
    bool runCommand(const QString& id);

    void openBar(ShellBar which) override;
    void closeBar(ShellBar which) override;
    void updateCommands() override;
    void renderActiveView() override;
    void notifyAfterEdit() override;
    void showToast(const QString& text, ToastKind kind) override;
    // Every question that concerns a tab goes through here.
    void askAboutTab(TabId id, const Question& question,
                     std::function<void(DocumentTab& tab, bool yes)> answered) override;
    QWidget* dialogParent() const override { return m_root; }
    // Asks and waits for the answer (the window's close request and the gateway's size check
    // must answer before they return).
    bool confirmAndWait(const Question& question);
    bool confirmOversize(const QString& fileName, std::uint64_t size);

    // Parts, for the other shell parts and for tests.
    QWidget* root() const { return m_root; }
    MainWindow* window() const { return m_window; }
    ShellToolbar* toolbar() const { return m_toolbar; }
    TabStrip* tabStrip() const { return m_tabStrip; }
    ShellStatusBar* statusBar() const { return m_status; }
    QStackedWidget* content() const { return m_content; }
    EmptyStatePanel* emptyState() const { return m_emptyState; }
    ErrorPanel* errorPanel() const { return m_errorPanel; }
    QWidget* toolsRow() const { return m_toolsRow; }
    QWidget* busyRow() const { return m_busyRow; }
    ToastStack& toasts() { return *m_toasts; }
    DocumentGateway& gateway() override { return *m_gateway; }
    // Whether an API key is stored (cached), and the model completion gateway.
    KeyState& keyState() override { return *m_keyState; }
    CompletionGateway& completionGateway() override { return *m_completion; }
    DocumentLoader& loader() { return *m_loader; }
    Theme theme() const override { return m_theme; }
    QSettings& settings() override { return *m_settings; }
    QString titleText() const;
    bool handlesKeysItself() const { return !m_menuInstalled; }

signals:
    // After every update-commands pass.
    void commandsUpdated();
    // A tab was created, made active or closed.
    void tabsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Layout and start-up (application_shell.cpp).
    void buildLayout();
    void applyTheme();
    void attachHandlers();
    void onToolbar(const QString& commandId);
    void showBusy(const QString& text);
    void hideBusy();
    // Tabs (shell_tabs.cpp).
    void leaveActiveTab();
    void loadTab(int index);
    void showActiveTab(bool render = true);
    void resetToEmpty();
    void buildViews(DocumentTab& tab);
    void attachView(DocumentTab& tab, DocumentView& view);
    void removeTab(int index);
    void replaceErrorTab(int index, std::unique_ptr<DocumentTab> tab);
    // Hands the results and current match and problem of the tab's record to its views.
    void markTab(DocumentTab& tab);
    // Looks the tab up again by id; when it is still open, `keep` stores a result in its record
    // and its views are marked again.
    bool deliverTo(TabId id, const std::function<void(DocumentTab&)>& keep);
    // Shows the bars as the active state says, without telling their features.
    void showBars();
    void setBarOpen(ShellBar which, bool open);
    QWidget* barWidget(ShellBar which) const;
    // Calls f(feature) for every registered feature; a feature may remove itself meanwhile.
    template <typename F>
    void forEachFeature(F&& f)
    {
        const std::vector<ShellFeature*> features = m_features;
        for (ShellFeature* feature : features)
            if (std::find(m_features.begin(), m_features.end(), feature) != m_features.end())
                f(*feature);
    }
    void enterActiveState();
    // Whether the search and query bars work on the active view.
    bool barsEnabled() const;
    void updateToolsRow();
    // Commands (shell_commands.cpp; the table in shell_command_list.cpp).
    void addStandardCommands();
    bool hasDocument() const;
    void updateTabStrip();
    void updateStatus();
    bool handleWindowKey(QKeyEvent* event);

    HostContext m_context;
    MainWindow* m_window;
    std::unique_ptr<QSettings> m_settings;
    FileDialogs m_dialogs;
    Theme m_theme = Theme::Light;
    std::vector<ShellFeature*> m_features;
    std::vector<ViewFactory> m_viewFactories;
    ShellCommands m_commands;

    QWidget* m_root = nullptr;
    ShellToolbar* m_toolbar = nullptr;
    TabStrip* m_tabStrip = nullptr;
    QWidget* m_busyRow = nullptr;
    QLabel* m_busyLabel = nullptr;
    QProgressBar* m_busyBar = nullptr;
    QTimer* m_busyDelay = nullptr;
    QWidget* m_toolsRow = nullptr;
    QStackedWidget* m_content = nullptr;
    EmptyStatePanel* m_emptyState = nullptr;
    ErrorPanel* m_errorPanel = nullptr;
    ShellStatusBar* m_status = nullptr;
    ToastStack* m_toasts = nullptr;
    QPointer<QWidget> m_helpDialog;
    QPointer<QWidget> m_aboutDialog;

    std::unique_ptr<SettingsKeyStore> m_settingsKeyStore;
    std::unique_ptr<HostKeyStore> m_hostKeyStore;
    std::unique_ptr<KeyState> m_keyState; // after the stores: it goes first
    std::unique_ptr<CompletionGateway> m_completion;
    std::unique_ptr<DocumentGateway> m_gateway;
    std::unique_ptr<DocumentLoader> m_loader;
    TabManager m_tabs;
    TitleSetter m_titleSetter;
    bool m_menuInstalled = false;
};


} // namespace zendrel
