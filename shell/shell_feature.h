#pragma once
// What a feature outside the shell (editing and saving, the search, query and validate bars,
// validation, the AI features) implements to take part in the life of the tabs. Features see the
// shell through ShellServices (shell_services.h), register with its addFeature and are called in
// turn on the GUI thread; every hook is optional and none may rely on another feature being
// called first. Commands are not hooks: a feature binds its commands in the command table.

#include <QWidget>

namespace zendrel {

struct DocumentTab;
struct TabState;

// The bars of the tools row; the shell shows each as the active tab's state says.
enum class ShellBar { Search, Query, Validate };

class ShellFeature {
public:
    virtual ~ShellFeature() = default;

    // The widget of a tools-row bar this feature provides, or null.
    virtual QWidget* bar(ShellBar) { return nullptr; }
    // The user opened the bar (focus its input) or closed it (stop what it runs, clear it).
    virtual void barOpened(ShellBar) {}
    virtual void barClosed(ShellBar) {}

    // A tab was opened (or read again in place of an error tab); its views exist.
    virtual void tabCreated(DocumentTab&) {}
    // The tab is about to go with its store, journal and views: drop everything that refers
    // to them. The active tab has already been left when it closes.
    virtual void tabClosing(DocumentTab&) {}
    // The active tab is about to stop being active: keep in its record what belongs to it.
    virtual void leavingTab(TabState&) {}
    // `state` became the active state (a tab's record, or the empty state when no tab is open);
    // the bars are usable unless `barsEnabled` is false (a view the bars do not work on).
    virtual void enteredTab(const TabState&, bool /*barsEnabled*/) {}
    // After a commit, undo or redo changed the active document.
    virtual void afterEdit() {}
    // Close editors, menus and tooltips that float over the active view.
    virtual void closeOverlays() {}
    // Stop runs that work for the active tab.
    virtual void cancelRuns() {}
    // After every update-commands pass: `state` (the active state) holds the counts it set.
    virtual void commandsUpdated(const TabState&) {}
};

} // namespace zendrel
