#pragma once
// The query bar of the tools row: a structural query over the active document, run on Enter or
// "Run" in slices of 15 ms, whose match set filters the grid; a second Enter on the same text
// steps through the matches. In its Ask mode the input takes an English request for the ask
// handler instead (Ask in English installs it; until then the default answers with a toast).
// Its state lives in the active tab's record (queryBar).

#include "bars/bar_parts.h"
#include "bars/query_help_popover.h"
#include "views/slice_driver.h"
#include "shell/document_tab.h"
#include "shell/shell_feature.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QButtonGroup;

namespace zendrel {

class ResizeGrip;
class ShellServices;

class QueryBar : public QObject, public ShellFeature {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSlice{15};
    static constexpr int kMaxDefaultWidth = 640;
    static constexpr int kMinWidth = 240;
    static constexpr int kMaxWidth = 900;
    static inline const char* const kWidthKey = "zendrel-query-width";

    using Mode = QueryBarState::Mode;
    // Receives the request text, and the tab that was active when the user asked (none without
    // a tab).
    using AskHandler = std::function<void(const QString& request, std::optional<TabId> askingTab)>;

    // Registers itself with the shell, whose tools row takes its bar; `parent` owns it.
    QueryBar(ShellServices& shell, QObject* parent);
    ~QueryBar() override;

    // For Ask in English. The ask handler runs on Enter or "Ask" in Ask mode, the preview
    // handler on "Preview", the close handler every time the bar closes.
    void setAskHandler(AskHandler handler);
    void setPreviewHandler(std::function<void()> handler);
    void setCloseHandler(std::function<void()> handler);
    // Query mode, the bar shown, `query` in the input and run (even when it is the last query).
    void runGenerated(const QString& query);
    // Query mode, the bar shown, `query` in the input and `error` as an error count; the input
    // takes the focus and nothing runs.
    void showAttempt(const QString& query, const QString& error);

    Mode mode() const;
    void setMode(Mode mode);
    // Parses and runs `text` over the active document (as "Run" does).
    void run(const QString& text);
    void step(int delta);
    bool running() const { return m_run->running(); }

    QWidget* widget() const { return m_widget; }
    QWidget* modeSwitch() const { return m_modeSwitch; }
    QToolButton* queryModeButton() const { return m_queryMode; }
    QToolButton* askModeButton() const { return m_askMode; }
    BarInput* input() const { return m_input; }
    ResizeGrip* grip() const { return m_grip; }
    QToolButton* previewButton() const { return m_preview; }
    QToolButton* runButton() const { return m_runButton; }
    QLabel* count() const { return m_count; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* helpButton() const { return m_help; }
    QToolButton* closeButton() const { return m_close; }
    // The help popover while it is open, else null.
    QueryHelpPopover* helpPopover() const { return m_popover && m_popover->isVisible() ? m_popover.data() : nullptr; }

    QWidget* bar(ShellBar which) override;
    void barOpened(ShellBar which) override;
    void barClosed(ShellBar which) override;
    void leavingTab(TabState& state) override;
    void enteredTab(const TabState& state, bool barsEnabled) override;
    void afterEdit() override;
    void cancelRuns() override;
    void commandsUpdated(const TabState& state) override;

private:
    QueryBarState& state();
    void enter(bool shift);
    void ask();
    void toggleHelp();
    void closeHelp();
    void showMode(Mode mode);
    void setCount(const QString& text, bool error);
    void showCount();
    void setEnabled(bool enabled);
    void openForGenerated(const QString& query);
    void defaultAsk(const QString& request);
    void defaultPreview();

    ShellServices& m_shell;
    QPointer<QWidget> m_widget;
    QWidget* m_modeSwitch;
    QToolButton* m_queryMode;
    QToolButton* m_askMode;
    QButtonGroup* m_modes;
    BarInput* m_input;
    ResizeGrip* m_grip;
    QToolButton* m_preview;
    QToolButton* m_runButton;
    QLabel* m_count;
    QToolButton* m_previous;
    QToolButton* m_next;
    QToolButton* m_help;
    QToolButton* m_close;
    QPointer<QueryHelpPopover> m_popover;
    BarEnabling m_enabling;
    SliceDriver* m_run;
    AskHandler m_askHandler;
    std::function<void()> m_previewHandler;
    std::function<void()> m_closeHandler;
    bool m_restoring = false;
    bool m_interrupted = false;
};

} // namespace zendrel
