#pragma once
// The model under the document views: auto-tables and their union columns, row order under
// sort, column filters and the search or query filter, chunking of large containers, and the
// budgeted, full and revealing expansions of a View state. Draws nothing; no walk recurses.

#include "core/document_store.h"
#include "core/path.h"
#include "tables/row_sort.h"
#include "tables/text_locale.h"
#include "tables/view_state.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zendrel {

// An array with at least one item whose items are all plain objects.
bool isTableCandidate(const DocumentStore& store, NodeId value);
// The auto-table rule: a candidate of two or more rows unless switched off in `tableOff`,
// one of one row only when switched on.
bool shownAsTable(const ViewState& state, const DocumentStore& store, NodeId array);

// The columns of a table: every row's keys in key order, each the first time it appears.
std::vector<std::string> unionColumns(const DocumentStore& store, NodeId array);


// Sorted (when the sort column is a union column) and column-filtered row indices.
RowOrder rowOrder(const DocumentStore& store, NodeId array, const std::vector<std::string>& columns,
                  const SortRecord* sort, const ColumnFilterMap* filters);
// The rows as the grid shows them: pruned column filters, row order, then the filter record.
// `inMatch`: the table or one of its ancestors is a filter match (a subtree match keeps all rows).
RowOrder visibleRowOrder(ViewState& state, const DocumentStore& store, NodeId array, bool inMatch);
// The same with the table's union columns already at hand.
RowOrder visibleRowOrder(ViewState& state, const DocumentStore& store, NodeId array, bool inMatch,
                         const std::vector<std::string>& columns);
// The visible row order without the sort: the rows a column profile covers.
RowOrder profiledRows(ViewState& state, const DocumentStore& store, NodeId array, bool inMatch);
// How many rows the grid shows (the size of visibleRowOrder), without sorting them and without
// reading the rows at all when no filter hides any.
std::size_t shownRowCount(ViewState& state, const DocumentStore& store, NodeId array, bool inMatch);
// True when the search or query filter keeps only some rows of the table.
bool filterRecordHidesRows(const ViewState& state, NodeId array, bool inMatch);
// Drops from `order` the rows the search or query filter hides.
void keepFilterRecordRows(const ViewState& state, const DocumentStore& store, NodeId array, bool inMatch,
                          RowOrder& order);
// Drops column filters on columns the table no longer has, and the table's entry when empty.
void pruneColumnFilters(ViewState& state, NodeId array, const std::vector<std::string>& columns);

// Whether a container of more than 1000 children that is not a table shows chunks: always
// without a filter record; under one, only when all its children show, that is when it is a
// match of a query or lies inside one (`inMatch`), since the children chosen through the matches
// and their ancestors are bounded by the match cap.
bool chunksChildren(const ViewState& state, bool inMatch);
// In `expanded`, or held open as an ancestor of a filter match.
bool isExpanded(const ViewState& state, NodeId container);
// The value at `path` or one of its ancestors is a filter match.
bool withinMatch(const ViewState& state, const DocumentStore& store, const Path& path);
// True when a proper prefix of the path is a match of a subtree filter.
bool insideMatchedSubtree(const ViewState& state, const DocumentStore& store, const Path& path);
bool visibleUnderFilter(const ViewState& state, const DocumentStore& store, const Path& path);
// Child positions of a container not shown as a table that stay visible under the filter.
std::vector<std::uint32_t> filterChildren(const ViewState& state, const DocumentStore& store, NodeId container,
                                          const Path& path);

// The path key of a child, built from its parent's key without decoding it.
std::string childKey(std::string_view parentKey, std::string_view memberKey);
std::string childKey(std::string_view parentKey, std::size_t index);
// True when `key` is a proper descendant of the node whose path key is `ancestor`.
bool isProperDescendantKey(std::string_view key, std::string_view ancestor);

// Expands `value` (always) and its descendants depth-first in document order while the spent
// cost (children, or chunks for containers of more than 1000) stays within `budget`; never
// descends into tables or chunked containers.
void budgetedExpansion(const DocumentStore& store, NodeId value, ViewState& state, std::size_t budget = kExpandBudget);
// The number of values below `value`, or a number just above `limit` once it is passed.
std::size_t descendantCount(const DocumentStore& store, NodeId value, std::size_t limit);
// Expands every container at or below the value at `path`; returns how many chunks stay closed.
// `progress`, when set, is called every 4,096 items of work (a container or a child read).
std::size_t fullExpansion(const DocumentStore& store, const Path& path, ViewState& state,
                          const std::function<void()>& progress = {});
// The text of the "Expand all?" question: "This will create more than 200,000 rows and may be slow."
std::string expandAllQuestionText(const TextLocale& locale);
// The status notice of a full expansion; empty when no chunk stays closed.
std::string expandAllNotice(std::size_t closedChunks, const TextLocale& locale);
// Collapses every proper descendant of the container and closes its chunks and theirs.
void collapseChildren(ViewState& state, const DocumentStore& store, NodeId container);
// Collapses everything and closes every chunk.
void collapseAllOf(ViewState& state);
// Expands every proper prefix of the target and opens the chunks that hold it.
void reveal(ViewState& state, const DocumentStore& store, const Path& target);

} // namespace zendrel
