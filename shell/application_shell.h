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
#include "shell/shell_feature.h"
#include "shell/tab_manager.h"
#include "shell/theme.h"
#include "shell/toast_stack.h"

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
class GridView;
class MainWindow;
class ShellStatusBar;
class ShellToolbar;
class TabStrip;
enum class ToolbarButton;

struct ShellOptions {
    std::unique_ptr<QSettings> settings;   // none: the application's settings store
    std::optional<FileDialogs> dialogs;    // none: the system's file dialogs
    std::optional<bool> systemPrefersDark; // none: ask the platform
};

class ApplicationShell : public QObject {
    Q_OBJECT
public:
    // Builds the interface inside context.window (start-up steps up to updating the commands).
    ApplicationShell(const HostContext& context, ShellOptions options = {});
    ~ApplicationShell() override;

    // The last start-up step: hands the operations to the host, which opens the queued paths.
    void connectToHost();
    ShellHooks hooks();

    // Features take part in the life of the tabs and run the commands that are theirs (see
    // shell_feature.h). A feature registers itself, stays owned by whoever made it, and
    // removes itself before it goes; its bars move into the tools row.
    void addFeature(ShellFeature& feature);
    void removeFeature(ShellFeature& feature);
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
    const TabManager& tabs() const { return m_tabs; }
    int tabCount() const { return m_tabs.count(); }
    int activeIndex() const { return m_tabs.activeIndex(); }
    DocumentTab* activeTab() const { return m_tabs.active(); }
    DocumentTab& tab(int index) const { return m_tabs.at(index); }
    // The open tab with this id, or null once it was closed; its index, or -1.
    DocumentTab* tabById(TabId id) const { return m_tabs.byId(id); }
    int indexOf(TabId id) const { return m_tabs.indexOf(id); }
    // The state of the active tab (its own record), or the empty state when no tab is open.
    TabState& live() { return m_tabs.activeState(); }
    const TabState& live() const { return m_tabs.activeState(); }
    // A search or query result, or a validation result, made for tab `id` (on a worker, after a
    // wait): it goes into that tab's record, whichever tab is active now, and its views mark it.
    // The current match or problem starts again. False when the tab was closed meanwhile.
    bool deliverMatches(TabId id, MatchSetPtr matches);
    bool deliverValidation(TabId id, ValidationResultPtr result);

    // Commands.
    void switchView(ViewMode mode);
    void find();
    void structuralQuery();
    void toggleSearch();
    void toggleQuery();
    void expandAll(bool fromMenu);
    void collapseAll();
    void save();
    void saveAs();
    void undo();
    void redo();
    void explain();
    void validate();
    void help();
    void about();
    void toggleTheme();
    void quit();

    void updateCommands();
    void renderActiveView();
    // Tells every feature that the active document changed (a commit, undo or redo).
    void notifyAfterEdit();
    void showToast(const QString& text, ToastKind kind);
    // Asks `question` about tab `id` and returns at once. `answered` runs with the tab and the
    // answer once the user has answered, and not at all when the tab was closed meanwhile. Every
    // question that concerns a tab goes through here.
    void askAboutTab(TabId id, const Question& question, std::function<void(DocumentTab& tab, bool yes)> answered);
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
    DocumentGateway& gateway() { return *m_gateway; }
    // Whether an API key is stored (cached), and the model completion gateway.
    KeyState& keyState() { return *m_keyState; }
    CompletionGateway& completionGateway() { return *m_completion; }
    DocumentLoader& loader() { return *m_loader; }
    Theme theme() const { return m_theme; }
    QString titleText() const;
    bool handlesKeysItself() const { return !m_menuInstalled; }
    GridView* activeGridView() const;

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
    void onToolbar(ToolbarButton which);
    void showBusy(const QString& text);
    void hideBusy();
    // Tabs (shell_tabs.cpp).
    void leaveActiveTab();
    void loadTab(int index);
    void showActiveTab(bool render = true);
    void resetToEmpty();
    void buildViews(DocumentTab& tab);
    void removeTab(int index);
    void replaceErrorTab(int index, std::unique_ptr<DocumentTab> tab);
    // Hands the results and current match and problem of the tab's record to its views.
    void markTab(DocumentTab& tab);
    // Looks the tab up again by id; when it is still open, `keep` stores a result in its record
    // and its views are marked again.
    bool deliverTo(TabId id, const std::function<void(DocumentTab&)>& keep);
    void setBarsOpen(bool search, bool query);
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
    void runFeatureCommand(ShellCommand command);
    void enterActiveState();
    void updateToolsRow();
    // Commands (shell_commands.cpp).
    bool hasDocument() const;
    void updateToolbar();
    void updateTabStrip();
    void updateStatus();
    bool handleWindowKey(QKeyEvent* event);

    HostContext m_context;
    MainWindow* m_window;
    std::unique_ptr<QSettings> m_settings;
    FileDialogs m_dialogs;
    Theme m_theme = Theme::Light;
    std::vector<ShellFeature*> m_features;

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
