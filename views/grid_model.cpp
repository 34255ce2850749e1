#include "views/grid_model.h"

#include "core/number_text.h"
#include "core/text_forms.h"
#include "core/wtf8.h"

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

namespace {

// Yields the UTF-16 code units of a WTF-8 text one at a time.
class Utf16Stream {
public:
    Utf16Stream(std::string_view text, std::size_t pos) : m_text(text), m_pos(pos) {}
    bool next(char16_t& unit)
    {
        if (m_hasLow) {
            unit = m_low;
            m_hasLow = false;
            return true;
        }
        if (m_pos >= m_text.size())
            return false;
        char32_t c = static_cast<unsigned char>(m_text[m_pos]);
        if (c < 0x80)
            ++m_pos;
        else
            c = wtf8::decode(m_text, m_pos);
        if (c >= 0x10000) {
            c -= 0x10000;
            unit = static_cast<char16_t>(0xD800 + (c >> 10));
            m_low = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
            m_hasLow = true;
        } else {
            unit = static_cast<char16_t>(c);
        }
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos;
    char16_t m_low = 0;
    bool m_hasLow = false;
};

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The text form of a cell for comparison: arrays join their items with ",", nulls empty.
void appendTextForm(const DocumentStore& store, NodeId value, std::string& out)
{
    struct Frame { NodeId array; std::size_t next; };
    auto appendLeaf = [&](NodeId v) -> bool {
        switch (store.kind(v)) {
        case ValueKind::String: out.append(store.string(v)); return true;
        case ValueKind::Number: appendNumberText(out, store.number(v)); return true;
        case ValueKind::Boolean: out.append(store.boolean(v) ? "true" : "false"); return true;
        case ValueKind::Null: return true;
        case ValueKind::Object: out.append("[object Object]"); return true;
        case ValueKind::Array: return false;
        }
        return true;
    };
    if (store.kind(value) == ValueKind::Null) {
        out.append("null"); // only null items of arrays are empty
        return;
    }
    if (appendLeaf(value))
        return;
    std::vector<Frame> stack{{value, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= store.size(top.array)) {
            stack.pop_back();
            continue;
        }
        if (top.next > 0)
            out += ',';
        NodeId item = store.child(top.array, top.next++);
        if (!appendLeaf(item))
            stack.push_back({item, 0});
    }
}

// A present cell prepared once for sorting.
struct SortCell {
    bool present = false;
    ValueKind kind = ValueKind::Null;
    double number = 0;
    std::string_view text;
    std::string owned;
};

int compareCells(const SortCell& a, const SortCell& b)
{
    if (a.kind == ValueKind::Number && b.kind == ValueKind::Number)
        return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    if (a.kind == ValueKind::Boolean && b.kind == ValueKind::Boolean)
        return static_cast<int>(a.number) - static_cast<int>(b.number);
    return compareUtf16(a.text, b.text);
}

void prepareCell(const DocumentStore& store, NodeId v, SortCell& cell)
{
    cell.present = true;
    cell.kind = store.kind(v);
    if (cell.kind == ValueKind::Number)
        cell.number = store.number(v);
    else if (cell.kind == ValueKind::Boolean)
        cell.number = store.boolean(v) ? 1 : 0;
    if (cell.kind == ValueKind::String) {
        cell.text = store.string(v);
        return;
    }
    appendTextForm(store, v, cell.owned);
    cell.text = cell.owned;
}

std::optional<NodeId> cellOf(const DocumentStore& store, NodeId row, std::optional<KeyId> column)
{
    if (!column || store.kind(row) != ValueKind::Object)
        return std::nullopt;
    return store.member(row, *column);
}

} // namespace

int compareUtf16(std::string_view a, std::string_view b)
{
    std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i])
        ++i;
    if (i == a.size() && i == b.size())
        return 0;
    // Restart at the code point that holds the first differing byte.
    if ((i < a.size() && isContinuation(a[i])) || (i < b.size() && isContinuation(b[i]))) {
        while (i > 0 && isContinuation(a[i - 1]))
            --i;
        if (i > 0)
            --i;
    }
    Utf16Stream sa(a, i), sb(b, i);
    for (;;) {
        char16_t ua = 0, ub = 0;
        bool ha = sa.next(ua), hb = sb.next(ub);
        if (!ha || !hb)
            return ha == hb ? 0 : (ha ? 1 : -1);
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
}

int compareValues(const DocumentStore& store, NodeId a, NodeId b)
{
    SortCell ca, cb;
    prepareCell(store, a, ca);
    prepareCell(store, b, cb);
    return compareCells(ca, cb);
}

RowOrder sortRows(const DocumentStore& store, NodeId array, std::string_view column, SortDir dir)
{
    std::size_t n = store.size(array);
    std::optional<KeyId> col = store.keys().find(column);
    std::vector<SortCell> cells(n);
    for (std::size_t r = 0; r < n; ++r) {
        if (auto v = cellOf(store, store.child(array, r), col))
            prepareCell(store, *v, cells[r]);
    }
    RowOrder order(n);
    std::iota(order.begin(), order.end(), 0u);
    bool desc = dir == SortDir::Desc;
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        const SortCell& a = cells[x];
        const SortCell& b = cells[y];
        if (a.present != b.present)
            return a.present;
        if (!a.present)
            return false;
        int c = compareCells(a, b);
        return desc ? c > 0 : c < 0;
    });
    return order;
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

bool rowPassesColumnFilters(const DocumentStore& store, NodeId row, const ColumnFilterMap& filters)
{
    for (const auto& [column, excluded] : filters) {
        if (!excluded.empty() && excluded.contains(valueKey(store, row, column)))
            return false;
    }
    return true;
}

RowOrder rowOrder(const DocumentStore& store, NodeId array, const std::vector<std::string>& columns,
                  const SortRecord* sort, const ColumnFilterMap* filters)
{
    RowOrder order;
    if (sort && std::find(columns.begin(), columns.end(), sort->col) != columns.end()) {
        order = sortRows(store, array, sort->col, sort->dir);
    } else {
        order.resize(store.size(array));
        std::iota(order.begin(), order.end(), 0u);
    }
    bool filtering = filters && std::any_of(filters->begin(), filters->end(),
                                            [](const auto& entry) { return !entry.second.empty(); });
    if (filtering) {
        std::erase_if(order, [&](std::uint32_t r) {
            return !rowPassesColumnFilters(store, store.child(array, r), *filters);
        });
    }
    return order;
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
