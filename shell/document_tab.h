#pragma once
// One open document: its file record, store, journal, views and every per-document state that
// survives a tab switch.

#include "core/document_store.h"
#include "core/edit_journal.h"
#include "core/parse_error.h"
#include "find/find_results.h"
#include "host/document_gateway.h"
#include "views/document_view.h"
#include "tables/view_state.h"
#include "views/grid_tab_state.h"
#include "views/view_marks.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zendrel {

// A bar's state as the bar reports it when its tab is left. `interrupted`: leaving the tab
// cancelled a run or the typing delay, and the bar runs again when the tab is entered.
struct SearchBarState {
    bool open = false;
    QString query;
    QString lastQuery;
    bool filter = false;
    QString count;
    bool interrupted = false;
};

struct QueryBarState {
    enum class Mode { Query, Ask };
    bool open = false;
    QString query;
    QString lastQuery;
    Mode mode = Mode::Query;
    QString count;
    bool error = false;
    bool interrupted = false;
};

// A text that did not parse: the name it was read under and its first syntax error.
struct TabParseError {
    QString fileName;
    ParseError error;
};

// The part of a tab that the shell keeps live while the tab is active and writes back on leave.
// The search and query results (FindResults) and the last validation result are shared and
// immutable, so switching tabs copies no set and a late result replaces only its own tab's.
struct TabState : FindResults {
    ViewMode viewMode = ViewMode::Grid;
    ValidationResultPtr validation;
    int currentDiagnostic = -1; // index into validation's diagnostics
    std::optional<std::string> currentDiagnosticPk;
    QString schemaText;
    bool saving = false;
    SearchBarState searchBar;
    QueryBarState queryBar;
    bool validateBarOpen = false;
};

// Names a tab for its whole life; never reused, so an answer that arrives late finds its tab
// again, or finds that it is gone.
using TabId = std::uint64_t;

struct DocumentTab : TabState {
    TabId id = 0;
    QString absPath; // empty when the document has no path
    // absPath with links and "." / ".." resolved: two spellings of one file find one tab.
    QString canonicalPath;
    DocumentRecord doc;
    QString fileName;
    // Held by pointer so the journal's reference to the store stays valid.
    std::unique_ptr<DocumentStore> store;
    std::unique_ptr<EditJournal> journal;
    std::optional<TabParseError> parseError;
    // The grid's View state (`view`), column widths and row selection: the grid view of this
    // tab draws and changes them in place; the tree's View state likewise.
    GridTabState grid;
    ViewState treeState;
    // The status path and status info the views write.
    ViewStatus status;
    // The page of the content area holding the views, each made for its view mode by the
    // registered factory; the page owns them. None after a parse error.
    QPointer<QWidget> page;
    std::vector<std::pair<ViewMode, DocumentView*>> views;

    bool hasDocument() const { return store != nullptr; }
    // The view of this mode, or null (none registered, or a parse error).
    DocumentView* view(ViewMode mode) const
    {
        for (const auto& [m, v] : views)
            if (m == mode)
                return v;
        return nullptr;
    }
    DocumentView* activeView() const { return view(viewMode); }
    bool isDirty() const { return journal && journal->isDirty(); }
};

} // namespace zendrel
