#include "views/grid_model.h"

#include "core/number_text.h"
#include "core/text_forms.h"
#include "views/grid_table_source.h"
#include "views/table_row_order.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace zendrel {

bool isTableCandidate(const DocumentStore& store, NodeId value)
{
    if (store.kind(value) != ValueKind::Array)
        return false;
    std::size_t n = store.size(value);
    if (n == 0)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (store.kind(store.child(value, i)) != ValueKind::Object)
            return false;
    }
    return true;
}

bool shownAsTable(const ViewState& state, const std::string& key, const DocumentStore& store, NodeId array)
{
    if (!isTableCandidate(store, array))
        return false;
    return (store.size(array) >= 2) != state.tableOff.contains(key);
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

std::string valueKey(const DocumentStore& store, NodeId row, std::string_view column)
{
    std::optional<NodeId> v = store.kind(row) == ValueKind::Object ? store.member(row, column) : std::nullopt;
    if (!v)
        return "absent";
    switch (store.kind(*v)) {
    case ValueKind::String: return "s:" + std::string(store.string(*v));
    case ValueKind::Number: return "n:" + numberText(store.number(*v));
    case ValueKind::Boolean: return store.boolean(*v) ? "b:true" : "b:false";
    case ValueKind::Null: return "null";
    case ValueKind::Object:
    case ValueKind::Array: return "container";
    }
    return "absent";
}

RowOrder rowOrder(const DocumentStore& store, NodeId array, const std::vector<std::string>& columns,
                  const SortRecord* sort, const ColumnFilterMap* filters)
{
    return tableRowOrder(GridTableSource(store, array, columns), sort, filters);
}

void pruneColumnFilters(ViewState& state, const std::string& tableKey, const std::vector<std::string>& columns)
{
    auto it = state.colFilters.find(tableKey);
    if (it == state.colFilters.end())
        return;
    std::erase_if(it->second, [&](const auto& entry) {
        return std::find(columns.begin(), columns.end(), entry.first) == columns.end();
    });
    if (it->second.empty())
        state.colFilters.erase(it);
}

namespace {

RowOrder orderForDisplay(ViewState& state, const std::string& tableKey, const DocumentStore& store,
                         NodeId array, const std::vector<std::string>& columns, bool sorted)
{
    pruneColumnFilters(state, tableKey, columns);
    const SortRecord* sort = nullptr;
    if (auto it = state.sort.find(tableKey); sorted && it != state.sort.end())
        sort = &it->second;
    const ColumnFilterMap* filters = nullptr;
    if (auto it = state.colFilters.find(tableKey); it != state.colFilters.end())
        filters = &it->second;
    RowOrder order = rowOrder(store, array, columns, sort, filters);
    keepFilterRecordRows(state, tableKey, order);
    return order;
}

} // namespace

bool filterRecordHidesRows(const ViewState& state, const std::string& tableKey)
{
    if (!state.filter || state.filter->matches.contains(tableKey))
        return false;
    if (!state.filter->subtrees)
        return true;
    Path rowPath = pathFromKey(tableKey).value_or(Path{});
    rowPath.push_back(PathSegment::ofIndex(0));
    return !insideMatchedSubtree(state, rowPath);
}

void keepFilterRecordRows(const ViewState& state, const std::string& tableKey, RowOrder& order)
{
    if (!filterRecordHidesRows(state, tableKey))
        return;
    const FilterRecord& f = *state.filter;
    std::erase_if(order, [&](std::uint32_t r) {
        std::string key = childKey(tableKey, r);
        return !f.matches.contains(key) && !f.ancestors.contains(key);
    });
}

RowOrder visibleRowOrder(ViewState& state, const std::string& tableKey, const DocumentStore& store, NodeId array)
{
    return orderForDisplay(state, tableKey, store, array, unionColumns(store, array), true);
}

RowOrder visibleRowOrder(ViewState& state, const std::string& tableKey, const DocumentStore& store, NodeId array,
                         const std::vector<std::string>& columns)
{
    return orderForDisplay(state, tableKey, store, array, columns, true);
}

RowOrder profiledRows(ViewState& state, const std::string& tableKey, const DocumentStore& store, NodeId array)
{
    return orderForDisplay(state, tableKey, store, array, unionColumns(store, array), false);
}

bool isExpanded(const ViewState& state, const std::string& key)
{
    return state.expanded.contains(key) || (state.filter && state.filter->ancestors.contains(key));
}

bool insideMatchedSubtree(const ViewState& state, const Path& path)
{
    if (!state.filter || path.empty())
        return false;
    std::string key = "[]";
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (state.filter->matches.contains(key))
            return true;
        const PathSegment& s = path[i];
        key = s.isIndex ? childKey(key, s.index) : childKey(key, s.key);
    }
    return false;
}

bool visibleUnderFilter(const ViewState& state, const std::string& key, const Path& path)
{
    if (!state.filter)
        return true;
    if (state.filter->matches.contains(key) || state.filter->ancestors.contains(key))
        return true;
    return state.filter->subtrees && insideMatchedSubtree(state, path);
}

std::vector<std::uint32_t> filterChildren(const ViewState& state, const DocumentStore& store, NodeId container,
                                          const Path& path)
{
    std::size_t n = store.size(container);
    std::vector<std::uint32_t> out;
    out.reserve(n);
    std::string key = pathKey(path);
    bool all = !state.filter
        || (state.filter->subtrees && (state.filter->matches.contains(key) || insideMatchedSubtree(state, path)));
    bool isArray = store.kind(container) == ValueKind::Array;
    for (std::size_t i = 0; i < n; ++i) {
        if (!all) {
            std::string ck = isArray ? childKey(key, i) : childKey(key, store.key(store.child(container, i)));
            if (!state.filter->matches.contains(ck) && !state.filter->ancestors.contains(ck))
                continue;
        }
        out.push_back(static_cast<std::uint32_t>(i));
    }
    return out;
}

std::string chunkKey(std::string_view containerKey, std::size_t start)
{
    std::string out(containerKey);
    out += '#';
    out += std::to_string(start);
    return out;
}

std::string_view chunkContainer(std::string_view chunkKey)
{
    std::size_t hash = chunkKey.rfind('#');
    return hash == std::string_view::npos ? chunkKey : chunkKey.substr(0, hash);
}

namespace {

std::string childKeyFromSegment(std::string_view parentKey, std::string_view segment)
{
    std::string out;
    out.reserve(parentKey.size() + segment.size() + 2);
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
    if (ancestor == "[]")
        return key.size() > 2 && key.front() == '[';
    if (ancestor.empty())
        return false;
    std::string_view stem = ancestor.substr(0, ancestor.size() - 1);
    return key.size() > stem.size() + 1 && key.starts_with(stem) && key[stem.size()] == ',';
}

namespace {

// The key of child i of a container whose key is `key`.
std::string keyOfChild(const DocumentStore& store, NodeId container, const std::string& key, std::size_t i)
{
    if (store.kind(container) == ValueKind::Array)
        return childKey(key, i);
    return childKey(key, store.key(store.child(container, i)));
}

// Containers at `value` and below it, down to `maxDepth` levels below.
std::size_t containerCount(const DocumentStore& store, NodeId value, std::size_t maxDepth)
{
    std::size_t count = 0;
    std::vector<std::pair<NodeId, std::size_t>> stack{{value, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        ++count;
        for (std::size_t i = 0, n = store.size(node); depth < maxDepth && i < n; ++i) {
            if (NodeId c = store.child(node, i); store.isContainer(c))
                stack.emplace_back(c, depth + 1);
        }
    }
    return count;
}

} // namespace

void budgetedExpansion(const DocumentStore& store, NodeId value, const Path& path, ViewState& state,
                       std::size_t budget)
{
    if (!store.isContainer(value))
        return;
    std::vector<std::pair<NodeId, std::string>> stack;
    stack.emplace_back(value, pathKey(path));
    std::size_t spent = 0;
    bool first = true;
    while (!stack.empty()) {
        auto [node, key] = std::move(stack.back());
        stack.pop_back();
        std::size_t n = store.size(node);
        std::size_t cost = n <= kChunkSize ? n : (n + kChunkSize - 1) / kChunkSize;
        if (!first && spent + cost > budget)
            continue;
        first = false;
        spent += cost;
        state.expanded.insert(key);
        if (n > kChunkSize || shownAsTable(state, key, store, node))
            continue;
        for (std::size_t i = n; i-- > 0;) {
            NodeId c = store.child(node, i);
            if (store.isContainer(c))
                stack.emplace_back(c, keyOfChild(store, node, key, i));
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

std::size_t fullExpansion(const DocumentStore& store, NodeId value, const Path& path, ViewState& state)
{
    if (!store.isContainer(value))
        return 0;
    std::size_t closed = 0;
    // Sizing the key set once spares millions of rehashes when a large document expands.
    state.expanded.reserve(state.expanded.size() + containerCount(store, value, kFullExpansionDepth));
    struct Item { NodeId node; std::string key; std::size_t depth; };
    std::vector<Item> stack;
    stack.push_back({value, pathKey(path), 0});
    while (!stack.empty()) {
        auto [node, key, depth] = std::move(stack.back());
        stack.pop_back();
        std::size_t n = store.size(node);
        if (n > kChunkSize) {
            std::size_t shown = shownAsTable(state, key, store, node) ? visibleRowOrder(state, key, store, node).size()
                                                                      : (state.filter ? 0 : n);
            for (std::size_t start = 0; shown > kChunkSize && start < shown; start += kChunkSize) {
                if (!state.expandedChunks.contains(chunkKey(key, start)))
                    ++closed;
            }
        }
        for (std::size_t i = 0; depth < kFullExpansionDepth && i < n; ++i) {
            NodeId c = store.child(node, i);
            if (store.isContainer(c))
                stack.push_back({c, keyOfChild(store, node, key, i), depth + 1});
        }
        state.expanded.insert(std::move(key));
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
    return "Expanded all containers. " + locale.groupDigits(closedChunks) + (one ? " chunk remains" : " chunks remain")
        + " collapsed to keep rendering responsive.";
}

void collapseChildren(ViewState& state, const std::string& containerKey)
{
    std::erase_if(state.expanded, [&](const std::string& k) { return isProperDescendantKey(k, containerKey); });
    std::erase_if(state.expandedChunks, [&](const std::string& ck) {
        std::string_view container = chunkContainer(ck);
        return container == containerKey || isProperDescendantKey(container, containerKey);
    });
}

void reveal(ViewState& state, const DocumentStore& store, const Path& target)
{
    std::optional<NodeId> node = store.root();
    std::string key = "[]";
    for (const PathSegment& seg : target) {
        state.expanded.insert(key);
        if (!node || !store.isContainer(*node))
            return;
        std::size_t n = store.size(*node);
        bool isArray = store.kind(*node) == ValueKind::Array;
        std::optional<std::size_t> position;
        std::optional<NodeId> next;
        if (isArray && seg.isIndex && seg.index < n) {
            next = store.child(*node, seg.index);
            position = seg.index;
            if (n > kChunkSize && shownAsTable(state, key, store, *node)) {
                RowOrder order = visibleRowOrder(state, key, store, *node);
                auto it = std::find(order.begin(), order.end(), static_cast<std::uint32_t>(seg.index));
                position = it == order.end() ? std::nullopt : std::optional<std::size_t>(it - order.begin());
            }
        } else if (!isArray && !seg.isIndex) {
            next = store.member(*node, seg.key);
            if (next)
                position = *next - store.child(*node, 0);
        }
        if (n > kChunkSize && position)
            state.expandedChunks.insert(chunkKey(key, *position / kChunkSize * kChunkSize));
        key = seg.isIndex ? childKey(key, seg.index) : childKey(key, seg.key);
        node = next;
    }
}

} // namespace zendrel
