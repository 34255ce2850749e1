#pragma once
// What a feature (editing and saving, the bars, validation, the AI features) sees of the shell:
// the tabs and the active tab's record, its bar in the tools row, the command table, results into
// a tab, and the ways to talk to the user. The application shell implements it.

#include "find/find_results.h"
#include "shell/confirm_dialog.h"
#include "shell/document_tab.h"
#include "shell/shell_feature.h"
#include "shell/theme.h"
#include "shell/toast_stack.h"

#include <functional>

class QSettings;
class QWidget;

namespace zendrel {

class CompletionGateway;
class DocumentGateway;
class KeyState;
class ShellCommands;
class TabManager;

class ShellServices {
public:
    virtual ~ShellServices() = default;

    // Features take part in the life of the tabs (shell_feature.h). A feature registers
    // itself, stays owned by whoever made it, and removes itself before it goes; its bars move
    // into the tools row.
    virtual void addFeature(ShellFeature& feature) = 0;
    virtual void removeFeature(ShellFeature& feature) = 0;

    // The open tabs; the active one (null when none); a tab by id (null once it was closed).
    virtual const TabManager& tabs() const = 0;
    virtual DocumentTab* activeTab() const = 0;
    virtual DocumentTab* tabById(TabId id) const = 0;
    // The state of the active tab (its own record), or the empty state when no tab is open.
    virtual TabState& live() = 0;
    // The view the active tab shows, or null.
    virtual DocumentView* activeView() const = 0;

    // Opens or closes a bar of the tools row for the active tab, as the user does: the bar's
    // feature hears barOpened or barClosed, the row and the toolbar toggles follow.
    virtual void openBar(ShellBar which) = 0;
    virtual void closeBar(ShellBar which) = 0;

    // The command table: features bind the commands that are theirs and add their own.
    virtual ShellCommands& commands() = 0;
    // The update-commands pass that ends every change.
    virtual void updateCommands() = 0;
    virtual void renderActiveView() = 0;
    // Tells every feature that the active document changed (a commit, undo or redo).
    virtual void notifyAfterEdit() = 0;

    // A bar's report about the active tab: results, filter record and marks follow, the
    // active view renders and the commands are updated.
    virtual void reportFind(const FindReport& report) = 0;
    // A result made for tab `id` after a wait: it goes into that tab's record whichever tab is
    // active now, and its views mark it. False when the tab was closed meanwhile.
    virtual bool deliverFind(TabId id, const FindReport& report) = 0;
    virtual bool deliverValidation(TabId id, ValidationResultPtr result) = 0;
    // Makes match `index` of the active tab's stepped result (the search result, else the query
    // result) current and shows it in the grid: revealed, marked and centred.
    virtual void showMatch(int index) = 0;
    // Makes problem `index` of the active tab's validation result current and shows it in the
    // grid, switching the tab to the grid view first.
    virtual void showProblem(int index) = 0;

    virtual void showToast(const QString& text, ToastKind kind) = 0;
    // Asks `question` about tab `id` and returns at once; `answered` runs with the tab and the
    // answer, and not at all when the tab was closed meanwhile.
    virtual void askAboutTab(TabId id, const Question& question,
                             std::function<void(DocumentTab& tab, bool yes)> answered) = 0;
    // The widget dialogs and popups of features belong to.
    virtual QWidget* dialogParent() const = 0;
    virtual Theme theme() const = 0;
    // The persisted settings (features keep their own keys there).
    virtual QSettings& settings() = 0;

    // The host's gateways: files, the API key's state, model completions.
    virtual DocumentGateway& gateway() = 0;
    virtual KeyState& keyState() = 0;
    virtual CompletionGateway& completionGateway() = 0;
};

} // namespace zendrel
