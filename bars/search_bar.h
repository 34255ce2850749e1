#pragma once
// The search bar of the tools row: a text search over the active document that runs 150 ms after
// the last change of its input, in slices of 15 ms, reports its match set into the tab, steps
// through the matches and switches the grid's filter to them. Its state lives in the active
// tab's record (searchBar), so leaving a tab keeps it there and entering one brings it back.

#include "bars/bar_parts.h"
#include "views/slice_driver.h"
#include "shell/shell_feature.h"

#include <QCheckBox>
#include <QObject>
#include <QPointer>
#include <QTimer>

namespace zendrel {

class ResizeGrip;
class ShellServices;
struct SearchBarState;

class SearchBar : public QObject, public ShellFeature {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSlice{15};
    static constexpr int kTypingDelayMs = 150;
    static constexpr int kDefaultWidth = 220;
    static constexpr int kMinWidth = 140;
    static constexpr int kMaxWidth = 600;
    static inline const char* const kWidthKey = "zendrel-search-width";

    // Registers itself with the shell, whose tools row takes its bar; `parent` owns it.
    SearchBar(ShellServices& shell, QObject* parent);
    ~SearchBar() override;

    QWidget* widget() const { return m_widget; }
    BarInput* input() const { return m_input; }
    ResizeGrip* grip() const { return m_grip; }
    QLabel* count() const { return m_count; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QCheckBox* filterBox() const { return m_filter; }
    QToolButton* closeButton() const { return m_close; }
    // A search or the typing delay is under way.
    bool running() const { return m_run->running(); }
    bool typing() const { return m_typing.isActive(); }

    // Runs `text` over the active document (as the typing delay does when it ends).
    void run(const QString& text);
    void step(int delta);

    QWidget* bar(ShellBar which) override;
    void barOpened(ShellBar which) override;
    void barClosed(ShellBar which) override;
    void leavingTab(TabState& state) override;
    void enteredTab(const TabState& state, bool barsEnabled) override;
    void afterEdit() override;
    void cancelRuns() override;
    void commandsUpdated(const TabState& state) override;

private:
    SearchBarState& state();
    void setEnabled(bool enabled);
    void showCount();

    ShellServices& m_shell;
    QPointer<QWidget> m_widget;
    BarInput* m_input;
    ResizeGrip* m_grip;
    QLabel* m_count;
    QToolButton* m_previous;
    QToolButton* m_next;
    QCheckBox* m_filter;
    QToolButton* m_close;
    BarEnabling m_enabling;
    SliceDriver* m_run;
    QTimer m_typing;
    bool m_restoring = false;   // the widgets take the state: nothing runs or reports
    bool m_interrupted = false; // leaving the tab cancelled a run or the typing delay
};

} // namespace zendrel
