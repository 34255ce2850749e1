#pragma once
// One open document: its file record, store, journal, views and every per-document state that
// survives a tab switch.

#include "core/document_store.h"
#include "core/edit_journal.h"
#include "core/parse_error.h"
#include "host/document_gateway.h"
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

namespace zendrel {

enum class ViewMode { Grid, Tree, Flat };

struct SearchBarState {
    bool open = false;
    QString query;
    QString lastQuery;
    bool filter = false;
    QString count;
};

struct QueryBarState {
    enum class Mode { Query, Ask };
    bool open = false;
    QString query;
    QString lastQuery;
    Mode mode = Mode::Query;
    QString count;
    bool error = false;
};

// A text that did not parse: the name it was read under and its first syntax error.
struct TabParseError {
    QString fileName;
    ParseError error;
};

// The size of a search or query result as the status bar and the bars show it.
struct MatchSummary {
    std::size_t count = 0;
    bool overflow = false;
};

// The part of a tab that the shell keeps live while the tab is active and writes back on leave.
struct TabState {
    ViewMode viewMode = ViewMode::Grid;
    std::optional<MatchSummary> searchResult;
    std::optional<MatchSummary> queryResult;
    bool filterOn = false;
    // The search or query result the views mark, and the last validation result: shared and
    // immutable, so switching tabs copies no set and a late result replaces only its own tab's.
    MatchSetPtr matches;
    ValidationResultPtr validation;
    int currentMatch = -1; // index into matches
    std::optional<std::string> currentMatchPk;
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
    // The grid's View state (`view`), column widths, row selection, status path and status
    // info: the grid view of this tab draws and changes them in place.
    GridTabState grid;
    ViewState treeState;
    ViewState flatState;
    // The page of the content area holding the three views; none after a parse error.
    QPointer<QWidget> page;
    QPointer<QWidget> gridView;
    QPointer<QWidget> treeView;
    QPointer<QWidget> flatView;

    bool hasDocument() const { return store != nullptr; }
    bool isDirty() const { return journal && journal->isDirty(); }
};

} // namespace zendrel
