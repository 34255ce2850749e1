/*
 * Decides how a document tree shows as a grid: which arrays become tables and with what union
 * columns, which rows and children stay visible under sorting, column filters and the search or
 * query filter record, and which containers and chunks are open. Every row order passes through
 * orderForDisplay, which prunes stale column filters in the ViewState, orders rows through
 * tableRowOrder over a GridTableSource, then drops rows the filter record hides. The expansion
 * functions (budgeted, full, reveal, collapse) write state.expanded and state.expandedChunks, and
 * the tree walks use explicit stacks rather than recursion. Path keys are built and compared as
 * strings without being decoded.
 */
#include "views/grid_model.h"

#include "core/text_forms.h"
#include "tables/table_row_order.h"
#include "views/grid_table_source.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace zendrel {

bool isTableCandidate(const DocumentStore& store, NodeId value)
{
    if (store.kind(value) != ValueKind::Array)
        return false;
    std::size_t n = store.size(value);
    // An empty array is never a table. Otherwise every child is checked, so the cost grows with
    // the array's length.
    if (n == 0)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (store.kind(store.child(value, i)) != ValueKind::Object)
            return false;
    }
    return true;
}

bool shownAsTable(const ViewState& state, const DocumentStore& store, NodeId array)
{
    if (!isTableCandidate(store, array))
        return false;
    // `tableOff` flips the size-based default. Five rows not in tableOff give true != false, so a
    // table. One row listed in tableOff gives false != true, so also a table.
    return (store.size(array) >= 2) != state.tableOff.contains(array);
}

std::vector<std::string> unionColumns(const DocumentStore& store, NodeId array)
{
    std::vector<std::string> columns;
    std::vector<bool> seen(store.keys().size(), false);
    // Rows of one shape have the same keys in the same order: only the first of them can add columns.
    std::vector<bool> seenShape(store.shapeCount(), false);
    std::size_t rows = store.size(array);
    for (std::size_t r = 0; r < rows; ++r) {
        NodeId row = store.child(array, r);
        if (store.kind(row) != ValueKind::Object)
            continue;
        // A row with kNoShape is always scanned, since it cannot be grouped with other rows.
        if (ShapeId shape = store.shape(row); shape != kNoShape) {
            if (seenShape[shape])
                continue;
            seenShape[shape] = true;
        }
        std::size_t n = store.size(row);
        for (std::size_t i = 0; i < n; ++i) {
            KeyId k = store.keyId(store.child(row, i));
            if (k >= seen.size() || seen[k])
                continue;
            seen[k] = true;
            columns.emplace_back(store.keys().text(k));
        }
    }
    return columns;
}

RowOrder rowOrder(const DocumentStore& store, NodeId array, const std::vector<std::string>& columns,
                  const SortRecord* sort, const ColumnFilterMap* filters)
{
    // A fresh GridTableSource is built on each call. The returned order holds original child
    // indices.
    return tableRowOrder(GridTableSource(store, array, columns), sort, filters);
}

void pruneColumnFilters(ViewState& state, NodeId array, const std::vector<std::string>& columns)
{
    auto it = state.colFilters.find(array);
    if (it == state.colFilters.end())
        return;
    // Each column filter's name is searched linearly in `columns`, so the cost is filters times
    // columns.
    std::erase_if(it->second, [&](const auto& entry) {
        return std::find(columns.begin(), columns.end(), entry.first) == columns.end();
    });
    if (it->second.empty())
        state.colFilters.erase(it);
}

namespace {

RowOrder orderForDisplay(ViewState& state, const DocumentStore& store, NodeId array, bool inMatch,
                         const std::vector<std::string>& columns, bool sorted)
{
    // Pruning has to run first: a filter left on a column the table no longer has would still be
    // handed to rowOrder. This is also why the state is taken non-const.
    pruneColumnFilters(state, array, columns);
    const SortRecord* sort = nullptr;
    // With `sorted` false, as for profiledRows, any stored sort is ignored and the rows keep
    // filter order.
    if (auto it = state.sort.find(array); sorted && it != state.sort.end())
        sort = &it->second;
    const ColumnFilterMap* filters = nullptr;
    if (auto it = state.colFilters.find(array); it != state.colFilters.end())
        filters = &it->second;
    RowOrder order = rowOrder(store, array, columns, sort, filters);
    keepFilterRecordRows(state, store, array, inMatch, order);
    return order;
}

} // namespace

bool filterRecordHidesRows(const ViewState& state, NodeId array, bool inMatch)
{
    // With no filter, or when the array itself matches, every row stays.
    if (!state.filter || state.filter->isMatch(array))
        return false;
    // A subtree filter shows whole matched subtrees, so rows under a match all stay. Any other
    // filter keeps only matching rows and rows on the way to a match.
    return !(state.filter->subtrees() && inMatch);
}

void keepFilterRecordRows(const ViewState& state, const DocumentStore& store, NodeId array, bool inMatch,
                          RowOrder& order)
{
    if (!filterRecordHidesRows(state, array, inMatch))
        return;
    const FilterRecord& f = *state.filter;
    // `r` is an original child index, so it maps straight to store.child whatever the sort did.
    std::erase_if(order, [&](std::uint32_t r) {
        NodeId row = store.child(array, r);
        return !f.isMatch(row) && !f.isAncestor(row);
    });
}

RowOrder visibleRowOrder(ViewState& state, const DocumentStore& store, NodeId array, bool inMatch)
{
    return orderForDisplay(state, store, array, inMatch, unionColumns(store, array), true);
}

RowOrder visibleRowOrder(ViewState& state, const DocumentStore& store, NodeId array, bool inMatch,
                         const std::vector<std::string>& columns)
{
    return orderForDisplay(state, store, array, inMatch, columns, true);
}

std::size_t shownRowCount(ViewState& state, const DocumentStore& store, NodeId array, bool inMatch)
{
    // The order does not change how many rows show; only the filters do.
    const auto filters = state.colFilters.find(array);
    // A map entry that exists but is empty counts as no column filter.
    const bool columnFilters = filters != state.colFilters.end() && !filters->second.empty();
    // Fast path: with nothing hiding rows, the count is the array size, and no row is read.
    if (!columnFilters && !filterRecordHidesRows(state, array, inMatch))
        return store.size(array);
    // The unsorted profiled rows have the same size as the visible order, without paying for a
    // sort.
    return profiledRows(state, store, array, inMatch).size();
}

RowOrder profiledRows(ViewState& state, const DocumentStore& store, NodeId array, bool inMatch)
{
    return orderForDisplay(state, store, array, inMatch, unionColumns(store, array), false);
}

bool isExpanded(const ViewState& state, NodeId container)
{
    return state.expanded.contains(container) || (state.filter && state.filter->isAncestor(container));
}

namespace {

// The child of a container a path segment names, if any.
std::optional<NodeId> childAt(const DocumentStore& store, NodeId node, const PathSegment& segment)
{
    // A segment whose type does not fit the container, such as an index on an object or a key on
    // an array, yields no child, as does an index past the end.
    if (!store.isContainer(node))
        return std::nullopt;
    bool isArray = store.kind(node) == ValueKind::Array;
    if (isArray && segment.isIndex && segment.index < store.size(node))
        return store.child(node, segment.index);
    if (!isArray && !segment.isIndex)
        return store.member(node, segment.key);
    return std::nullopt;
}

// Whether a match lies on the path: among its proper prefixes, and (with `self`) the value at it.
bool matchOnPath(const ViewState& state, const DocumentStore& store, const Path& path, bool self)
{
    if (!state.filter)
        return false;
    // Each node is tested before the walk goes down to its child, so the loop covers only proper
    // prefixes. For path [a, 0], it tests the root and root.a, and the final test covers root.a[0]
    // only when `self` is set.
    std::optional<NodeId> node = store.root();
    for (const PathSegment& s : path) {
        if (state.filter->isMatch(*node))
            return true;
        node = childAt(store, *node, s);
        // A path that leaves the document ends the walk with no match.
        if (!node)
            return false;
    }
    return self && state.filter->isMatch(*node);
}

} // namespace

bool withinMatch(const ViewState& state, const DocumentStore& store, const Path& path)
{
    return matchOnPath(state, store, path, true);
}

bool insideMatchedSubtree(const ViewState& state, const DocumentStore& store, const Path& path)
{
    // Only a subtree filter makes a matched ancestor show its whole subtree.
    return state.filter && state.filter->subtrees() && matchOnPath(state, store, path, false);
}

bool visibleUnderFilter(const ViewState& state, const DocumentStore& store, const Path& path)
{
    if (!state.filter)
        return true;
    // A path that names no value can still be visible through a matched subtree above it.
    std::optional<NodeId> node = store.valueAt(path);
    if (node && (state.filter->isMatch(*node) || state.filter->isAncestor(*node)))
        return true;
    return insideMatchedSubtree(state, store, path);
}

std::vector<std::uint32_t> filterChildren(const ViewState& state, const DocumentStore& store, NodeId container,
                                          const Path& path)
{
    std::size_t n = store.size(container);
    std::vector<std::uint32_t> out;
    out.reserve(n);
    // `all` holds when there is no filter, or when a subtree filter covers this container by
    // matching it or one of its ancestors. In that case every child is listed.
    bool all = !state.filter
        || (state.filter->subtrees() && (state.filter->isMatch(container) || insideMatchedSubtree(state, store, path)));
    for (std::size_t i = 0; i < n; ++i) {
        NodeId c = store.child(container, i);
        if (!all && !state.filter->isMatch(c) && !state.filter->isAncestor(c))
            continue;
        out.push_back(static_cast<std::uint32_t>(i));
    }
    return out;
}

namespace {

std::string childKeyFromSegment(std::string_view parentKey, std::string_view segment)
{
    std::string out;
    out.reserve(parentKey.size() + segment.size() + 2);
    // A parent key of two characters or fewer, such as the root's "[]", starts a new key. A longer
    // one loses its closing bracket and gains a comma, so parent "[2]" and index 5 give "[2,5]".
    if (parentKey.size() <= 2) {
        out += '[';
    } else {
        out.append(parentKey.substr(0, parentKey.size() - 1));
        out += ',';
    }
    out.append(segment);
    out += ']';
    return out;
}

} // namespace

std::string childKey(std::string_view parentKey, std::string_view memberKey)
{
    return childKeyFromSegment(parentKey, jsonString(memberKey));
}

std::string childKey(std::string_view parentKey, std::size_t index)
{
    return childKeyFromSegment(parentKey, std::to_string(index));
}

bool isProperDescendantKey(std::string_view key, std::string_view ancestor)
{
    // Under the root key, every other key beginning with '[' is a descendant.
    if (ancestor == "[]")
        return key.size() > 2 && key.front() == '[';
    if (ancestor.empty())
        return false;
    std::string_view stem = ancestor.substr(0, ancestor.size() - 1);
    // The comma check keeps siblings apart. With ancestor "[2]" the stem is "[2", so "[2,5]"
    // passes while "[25]" fails because key[2] is '5', not ','.
    return key.size() > stem.size() + 1 && key.starts_with(stem) && key[stem.size()] == ',';
}

void budgetedExpansion(const DocumentStore& store, NodeId value, ViewState& state, std::size_t budget)
{
    if (!store.isContainer(value))
        return;
    std::vector<NodeId> stack{value};
    std::size_t spent = 0;
    bool first = true;
    while (!stack.empty()) {
        NodeId node = stack.back();
        stack.pop_back();
        std::size_t n = store.size(node);
        // A container costs its child count, or its chunk count once it has more than kChunkSize
        // children. Children numbering 2*kChunkSize+1 cost 3.
        std::size_t cost = n <= kChunkSize ? n : (n + kChunkSize - 1) / kChunkSize;
        // The first node is always opened, whatever the budget. A node that does not fit is
        // skipped, but a later, smaller one may still fit.
        if (!first && spent + cost > budget)
            continue;
        first = false;
        spent += cost;
        state.expanded.insert(node);
        // A table or chunked container is opened without its children being queued.
        if (n > kChunkSize || shownAsTable(state, store, node))
            continue;
        // Children are pushed in reverse so that pops come in document order.
        for (std::size_t i = n; i-- > 0;) {
            NodeId c = store.child(node, i);
            if (store.isContainer(c))
                stack.push_back(c);
        }
    }
}

std::size_t descendantCount(const DocumentStore& store, NodeId value, std::size_t limit)
{
    if (!store.isContainer(value))
        return 0;
    std::vector<NodeId> stack{value};
    std::size_t sum = 0;
    while (!stack.empty()) {
        NodeId node = stack.back();
        stack.pop_back();
        std::size_t n = store.size(node);
        sum += n;
        // The walk stops as soon as the running sum passes `limit`, so the result is then only a
        // lower bound.
        if (sum > limit)
            return sum;
        for (std::size_t i = 0; i < n; ++i) {
            NodeId c = store.child(node, i);
            if (store.isContainer(c))
                stack.push_back(c);
        }
    }
    return sum;
}

namespace {

// Full expansion leaves containers nested deeper than this below its start collapsed: a render
// names every drawn element by its path key, and keys grow with depth, so drawing every level of
// a very deep document would need memory quadratic in its depth.
constexpr std::size_t kFullExpansionDepth = 10000;

} // namespace

bool chunksChildren(const ViewState& state, bool inMatch)
{
    return !state.filter || (state.filter->subtrees() && inMatch);
}

std::size_t fullExpansion(const DocumentStore& store, const Path& path, ViewState& state,
                          const std::function<void()>& progress)
{
    std::optional<NodeId> value = store.valueAt(path);
    if (!value || !store.isContainer(*value))
        return 0;
    std::size_t closed = 0;
    state.expanded.reserve(store.valueCount());
    // The filter decides which rows of a large table show, and so how many chunks it has.
    const bool filtered = state.filter != nullptr;
    // Depth first with one frame per open container, so the stack stays as deep as the document
    // and never holds the millions of children of a long array.
    struct Frame {
        NodeId node;
        std::uint32_t next = 0; // the next child to read
        std::uint32_t depth = 0;
        bool inMatch = false;
        bool allObjects = true; // every child read so far is an object (a table candidate)
    };
    // With no filter, `inMatch` starts false and the walk never calls withinMatch.
    std::vector<Frame> stack{{*value, 0, 0, filtered && withinMatch(state, store, path)}};
    std::size_t work = 0;
    while (!stack.empty()) {
        Frame& f = stack.back();
        const std::size_t n = store.size(f.node);
        // A frame at the depth cap reads no children but is still marked expanded when popped.
        // Everything below it therefore stays collapsed.
        if (f.depth < kFullExpansionDepth && f.next < n) {
            const NodeId c = store.child(f.node, f.next++);
            f.allObjects = f.allObjects && store.kind(c) == ValueKind::Object;
            // With the low 12 bits masked, progress fires on every 4,096th child read.
            if (progress && (++work & 0xFFF) == 0)
                progress();
            if (store.isContainer(c)) {
                const bool inMatch = f.inMatch || (filtered && state.filter->isMatch(c));
                // push_back may reallocate the stack, so `f` is dead after this line.
                stack.push_back({c, 0, f.depth + 1, inMatch}); // f is not used after this
            }
            continue;
        }
        // The frame is copied before the pop, because `f` refers to the element being removed.
        const Frame done = f;
        stack.pop_back();
        if (n > kChunkSize) {
            // A table candidate is learnt on the way through the children, not in a pass of its own.
            const bool childrenRead = done.depth < kFullExpansionDepth;
            // `allObjects` is complete only when every child was read. Past the depth cap, the
            // check falls back to shownAsTable.
            const bool table = childrenRead ? store.kind(done.node) == ValueKind::Array && done.allObjects
                                                  && ((n >= 2) != state.tableOff.contains(done.node))
                                            : shownAsTable(state, store, done.node);
            std::size_t shown = table ? shownRowCount(state, store, done.node, done.inMatch)
                                      : (chunksChildren(state, done.inMatch) ? n : 0);
            // Only chunks that are not open are counted. With 2.5*kChunkSize rows shown, the
            // starts are 0, kChunkSize and 2*kChunkSize, so at most 3 chunks are counted.
            for (std::size_t start = 0; shown > kChunkSize && start < shown; start += kChunkSize) {
                if (!state.expandedChunks.contains(done.node, start))
                    ++closed;
            }
        }
        state.expanded.insert(done.node);
    }
    return closed;
}

std::string expandAllQuestionText(const TextLocale& locale)
{
    return "This will create more than " + locale.groupDigits(kExpandAllThreshold) + " rows and may be slow.";
}

std::string expandAllNotice(std::size_t closedChunks, const TextLocale& locale)
{
    if (closedChunks == 0)
        return {};
    bool one = closedChunks == 1;
    // The singular wording is chosen only for exactly one chunk.
    return "Expanded all containers. " + locale.groupDigits(closedChunks) + (one ? " chunk remains" : " chunks remain")
        + " collapsed to keep rendering responsive.";
}

void collapseChildren(ViewState& state, const DocumentStore& store, NodeId container)
{
    if (!store.isContainer(container))
        return;
    // For the root, everything is cleared, but the root's own open state is put back.
    if (container == store.root()) {
        bool open = state.expanded.contains(container);
        collapseAllOf(state);
        if (open)
            state.expanded.insert(container);
        return;
    }
    // Only containers of more than a chunk's worth of children have chunks.
    NodeIdSet chunked;
    // The container keeps its own open state, but its chunks close along with those of its
    // descendants.
    if (store.size(container) > kChunkSize)
        chunked.insert(container);
    std::vector<NodeId> stack{container};
    while (!stack.empty()) {
        NodeId node = stack.back();
        stack.pop_back();
        for (std::size_t i = 0, n = store.size(node); i < n; ++i) {
            NodeId c = store.child(node, i);
            if (!store.isContainer(c))
                continue;
            state.expanded.erase(c);
            if (store.size(c) > kChunkSize)
                chunked.insert(c);
            stack.push_back(c);
        }
    }
    // When either set is empty, the scan over expandedChunks is skipped.
    if (!chunked.empty() && !state.expandedChunks.empty())
        state.expandedChunks.eraseContainersIf([&](NodeId c) { return chunked.contains(c); });
}

void collapseAllOf(ViewState& state)
{
    state.expanded.clear();
    state.expandedChunks.clear();
}

void reveal(ViewState& state, const DocumentStore& store, const Path& target)
{
    std::optional<NodeId> node = store.root();
    bool inMatch = state.filter && state.filter->isMatch(*node);
    for (const PathSegment& seg : target) {
        // Each node is opened before the walk descends past it. The target itself is opened only
        // if it is also a prefix, which it never is here.
        state.expanded.insert(*node);
        if (!store.isContainer(*node))
            return;
        std::size_t n = store.size(*node);
        bool isArray = store.kind(*node) == ValueKind::Array;
        std::optional<std::size_t> position;
        std::optional<NodeId> next = childAt(store, *node, seg);
        if (next && isArray) {
            position = seg.index;
            // A large table chunks its rows in visible order, so the chunk comes from the row's
            // position after sort and filters. A row the filter hides gets no position, and no
            // chunk is opened for it.
            if (n > kChunkSize && shownAsTable(state, store, *node)) {
                RowOrder order = visibleRowOrder(state, store, *node, inMatch);
                auto it = std::find(order.begin(), order.end(), static_cast<std::uint32_t>(seg.index));
                position = it == order.end() ? std::nullopt : std::optional<std::size_t>(it - order.begin());
            }
        } else if (next) {
            // A member's position is its NodeId's offset from the first child's id, which relies
            // on an object's children having consecutive ids.
            position = *next - store.child(*node, 0);
        }
        if (n > kChunkSize && position)
            state.expandedChunks.insert(*node, *position / kChunkSize * kChunkSize);
        // A segment that names nothing stops the walk after its ancestors have been opened.
        if (!next)
            return;
        node = next;
        inMatch = inMatch || (state.filter && state.filter->isMatch(*node));
    }
}

} // namespace zendrel
