#pragma once
// What every view of a document (the grid, the tree, the flat table) offers the shell, so the shell
// and the features drive views without knowing which one is showing. A view draws the tab's store
// and the state the tab keeps for it; it is made by a factory registered for its view mode.

#include "core/document_store.h"
#include "core/path.h"
#include "tables/row_sort.h"
#include "views/view_marks.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace zendrel {

class TableSource;

enum class ViewMode { Grid, Tree, Flat };

// The two texts of the status bar that views write: the display path of the value last clicked
// and the notice full expansion leaves. Kept in the tab's record.
struct ViewStatus {
    std::string path;
    std::string info;
};

// The targets of a right-click: the element's value (its table for a header or an absent cell)
// and the innermost table around the element.
struct ViewMenuTarget {
    Path path;
    std::optional<NodeId> table;
};

// The target of a right-click in a flat table: the table while it lives (null once it is gone),
// the row order it shows and the Path its exports are named by (the chain's relative paths
// concatenated).
struct TableMenuTarget {
    std::function<const TableSource*()> table;
    RowOrder order;
    Path namePath;
};

// What the shell and the features attach to a view. Every hook is optional.
struct DocumentViewHooks {
    // After every gesture and command: refresh the toolbar and the status bar.
    std::function<void()> refreshCommands;
    // Asks a question and returns at once; `proceed` runs once the user confirms, and only
    // while the view still exists. Unset: go on at once.
    std::function<void(const QString& title, const QString& text, const QString& confirmLabel,
                       std::function<void()> proceed)> ask;
    // A double-click on an editable value: its Path and the cell's rectangle in viewport
    // coordinates.
    std::function<void(const Path& path, const QRect& cellRect)> editValue;
    // A right-click on an element with a value, with the pointer's global position.
    std::function<void(const ViewMenuTarget& target, const QPoint& globalPos)> contextMenu;
    // A right-click anywhere in a flat table.
    std::function<void(const TableMenuTarget& target, const QPoint& globalPos)> tableMenu;
    // The column menu button of a table: the table, column and header rectangle (global).
    std::function<void(NodeId table, const std::string& column, const QRect& headerRect)> columnMenu;
    // The pointer entered a header cell (table, column, global rectangle); hideProfile: it
    // left, something scrolled, or a render happened.
    std::function<void(NodeId table, const std::string& column, const QRect& headerRect)> showProfile;
    std::function<void()> hideProfile;
};

class DocumentView {
public:
    virtual ~DocumentView() = default;

    // The widget the tab's page shows for this view.
    virtual QWidget* widget() = 0;
    // Builds what is drawn again from the store and the tab's state, and repaints.
    virtual void render() = 0;
    // Follows the theme: the palette of the dark or the light theme.
    virtual void setDark(bool dark) = 0;
    // Names the document (a collapsed root shows it); set again after Save As.
    virtual void setFileName(const QString&) {}
    // The search, query and validation results to mark (shared, never copied), with the current
    // match and problem: repaints.
    virtual void setMarks(ViewMarks marks) = 0;

    // Whether Expand all and Collapse all act on this view.
    virtual bool expands() const { return false; }
    virtual void expandAll() {}
    virtual void collapseAll() {}
    // The same below one container: every level under it opened, or its children closed.
    virtual void expandChildren(const Path&) {}
    virtual void collapseChildren(const Path&) {}
    // Whether the search and query bars work on this view.
    virtual bool findsMatches() const { return false; }
    // Reveals the value at `path` (opening what hides it) and centres it; the current mark
    // itself comes with setMarks.
    virtual void showMatch(const Path&) {}
    virtual void showProblem(const Path&) {}
    // A view that counts and steps through matches of its own (the flat table, whose matches
    // are cells): the count text the bars show while a search or query result exists, and a
    // step by +1 or -1 (true when it stepped). Other views leave both to the shell, which counts
    // the result's matches and steps through them in the grid.
    virtual std::optional<QString> findCountText() const { return std::nullopt; }
    virtual bool stepFind(int /*delta*/) { return false; }

    DocumentViewHooks hooks;
};

} // namespace zendrel
