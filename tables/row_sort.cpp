#include "tables/row_sort.h"

#include "core/number_text.h"
#include "core/wtf8.h"
#include "tables/table_source.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <string>
#include <utility>

namespace zendrel {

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

// Finds one column's cell row after row. Rows of one shape hold the column at the same place,
// so a run of alike rows looks up the key once instead of scanning every row's members.
class ColumnReader {
public:
    ColumnReader(const DocumentStore& store, std::string_view column) : m_store(store), m_column(store.keys().find(column)) {}

    std::optional<NodeId> cell(NodeId row)
    {
        if (!m_column || m_store.kind(row) != ValueKind::Object)
            return std::nullopt;
        ShapeId shape = m_store.shape(row);
        if (shape == kNoShape || shape != m_shape) {
            std::optional<NodeId> member = m_store.member(row, *m_column);
            m_shape = shape;
            m_place = member ? *member - m_store.child(row, 0) : kLacking;
            return member;
        }
        return m_place == kLacking ? std::nullopt : std::optional<NodeId>(m_store.child(row, m_place));
    }

private:
    static constexpr std::size_t kLacking = std::size_t(-1); // rows of this shape lack the column
    const DocumentStore& m_store;
    std::optional<KeyId> m_column;
    ShapeId m_shape = kNoShape;
    std::size_t m_place = kLacking;
};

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

namespace {

// A column whose present cells are all numbers, or all strings, sorts on compact entries kept
// side by side, so a table of millions of rows sorts without chasing every cell through the
// store on each comparison. Mixed columns take the general path over prepared cells.

struct NumberEntry {
    double value;
    std::uint32_t slot; // place in the list of present cells
};

// A string's first bytes, packed big-endian, say its place whenever two packs differ at a
// byte both hold: up to that byte both texts are below U+D000 (packing stops at any lead byte
// from 0xED on), where byte order, code point order and UTF-16 order agree.
struct TextEntry {
    std::uint64_t pack;
    std::uint32_t slot;
    std::uint8_t packed; // bytes in the pack
    bool whole;          // the pack holds the whole text
};

TextEntry textEntry(std::string_view rest, std::uint32_t slot)
{
    TextEntry e{0, slot, 0, false};
    for (std::size_t i = 0; i < 8 && i < rest.size() && static_cast<unsigned char>(rest[i]) < 0xED; ++i) {
        e.pack |= std::uint64_t(static_cast<unsigned char>(rest[i])) << (56 - 8 * i);
        e.packed = std::uint8_t(i + 1);
    }
    e.whole = e.packed == rest.size();
    return e;
}

// `rests` are the texts after the prefix every cell shares, by slot.
int compareTextEntries(const TextEntry& a, const TextEntry& b, const std::vector<std::string_view>& rests)
{
    std::uint32_t common = std::min(a.packed, b.packed);
    std::uint32_t firstDifferingByte = a.pack == b.pack ? 8 : std::uint32_t(std::countl_zero(a.pack ^ b.pack) / 8);
    if (firstDifferingByte < common)
        return a.pack < b.pack ? -1 : 1;
    // The first `common` bytes agree: a text that ends there is equal to, or a prefix of, the other.
    bool aEnds = a.whole && a.packed == common, bEnds = b.whole && b.packed == common;
    if (aEnds || bEnds)
        return aEnds == bEnds ? 0 : (aEnds ? -1 : 1);
    return compareUtf16(rests[a.slot], rests[b.slot]);
}

// The length of the prefix all texts share, cut back to a code point boundary.
std::size_t sharedPrefix(const std::vector<std::string_view>& texts)
{
    if (texts.empty())
        return 0;
    std::string_view first = texts.front();
    std::size_t shared = first.size();
    for (std::string_view t : texts) {
        std::size_t n = std::min(shared, t.size()), i = 0;
        while (i < n && t[i] == first[i])
            ++i;
        shared = i;
        if (shared == 0)
            return 0;
    }
    while (shared > 0 && shared < first.size() && isContinuation(first[shared]))
        --shared;
    return shared;
}

// Sorts compact entries; equal ones keep their order by slot, as a stable sort would.
template <typename Entry, typename Compare>
void sortEntries(std::vector<Entry>& entries, SortDir dir, Compare compare,
                 const std::vector<std::pair<std::uint32_t, NodeId>>& present, RowOrder& order)
{
    bool desc = dir == SortDir::Desc;
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        int c = compare(a, b);
        if (c != 0)
            return desc ? c > 0 : c < 0;
        return a.slot < b.slot;
    });
    for (const Entry& e : entries)
        order.push_back(present[e.slot].first);
}

// Merges runs of doubling width; a tie, or any answer at all, takes the earlier slot first. It is
// well defined whatever the comparison does, which the mixed-kind compare needs: a number
// against a text compares as text, so 2 < 10 < "1x" < 2 and no strict weak order exists, and
// std::sort and std::stable_sort may then run out of their range.
template <typename Less>
void mergeSortSlots(std::vector<std::uint32_t>& slots, Less less)
{
    const std::size_t n = slots.size();
    std::vector<std::uint32_t> merged(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi)
                merged[k++] = less(slots[j], slots[i]) ? slots[j++] : slots[i++];
            while (i < mid)
                merged[k++] = slots[i++];
            while (j < hi)
                merged[k++] = slots[j++];
        }
        slots.swap(merged);
    }
}

// Sorts prepared cells stably, with a sort that any comparison leaves well defined, and
// appends their rows.
void appendPreparedOrder(const std::vector<SortCell>& prepared, const std::vector<std::pair<std::uint32_t, NodeId>>& present,
                         SortDir dir, RowOrder& order)
{
    std::vector<std::uint32_t> slots(prepared.size());
    for (std::uint32_t slot = 0; slot < slots.size(); ++slot)
        slots[slot] = slot;
    const bool desc = dir == SortDir::Desc;
    mergeSortSlots(slots, [&prepared, desc](std::uint32_t a, std::uint32_t b) {
        const int c = compareCells(prepared[a], prepared[b]);
        return desc ? c > 0 : c < 0;
    });
    for (std::uint32_t slot : slots)
        order.push_back(present[slot].first);
}

// A scalar the table holds, prepared as a store value of the same kind would be.
void prepareScalar(const Scalar& scalar, SortCell& cell)
{
    cell.present = true;
    cell.kind = scalar.kind;
    switch (scalar.kind) {
    case ValueKind::Number:
        cell.number = scalar.number;
        appendNumberText(cell.owned, scalar.number);
        break;
    case ValueKind::Boolean:
        cell.number = scalar.boolean ? 1 : 0;
        cell.owned = scalar.boolean ? "true" : "false";
        break;
    case ValueKind::String: cell.text = scalar.string; return;
    case ValueKind::Null: cell.owned = "null"; break;
    case ValueKind::Object:
    case ValueKind::Array: break;
    }
    cell.text = cell.owned;
}

} // namespace

RowOrder sortRows(const DocumentStore& store, NodeId array, std::string_view column, SortDir dir)
{
    std::size_t n = store.size(array);
    ColumnReader cells(store, column);
    std::vector<std::pair<std::uint32_t, NodeId>> present; // row, cell
    RowOrder absent;
    for (std::size_t r = 0; r < n; ++r) {
        if (auto v = cells.cell(store.child(array, r))) present.emplace_back(std::uint32_t(r), *v);
        else absent.push_back(std::uint32_t(r));
    }
    return sortCells(store, present, absent, dir);
}

RowOrder sortCells(const DocumentStore& store, const std::vector<std::pair<std::uint32_t, NodeId>>& present,
                   const RowOrder& absent, SortDir dir)
{
    bool allNumbers = true, allStrings = true;
    for (const auto& [row, v] : present) {
        allNumbers = allNumbers && store.kind(v) == ValueKind::Number;
        allStrings = allStrings && store.kind(v) == ValueKind::String;
    }
    RowOrder order;
    order.reserve(present.size() + absent.size());
    if (allNumbers) {
        std::vector<NumberEntry> entries;
        entries.reserve(present.size());
        for (std::uint32_t slot = 0; slot < present.size(); ++slot)
            entries.push_back({store.number(present[slot].second), slot});
        sortEntries(entries, dir, [](const NumberEntry& a, const NumberEntry& b) {
            return a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
        }, present, order);
    } else if (allStrings) {
        std::vector<std::string_view> rests;
        rests.reserve(present.size());
        for (auto [row, v] : present)
            rests.push_back(store.string(v));
        std::size_t shared = sharedPrefix(rests);
        std::vector<TextEntry> entries;
        entries.reserve(present.size());
        for (std::uint32_t slot = 0; slot < present.size(); ++slot) {
            rests[slot].remove_prefix(shared);
            entries.push_back(textEntry(rests[slot], slot));
        }
        sortEntries(entries, dir, [&rests](const TextEntry& a, const TextEntry& b) {
            return compareTextEntries(a, b, rests);
        }, present, order);
    } else {
        // Mixed kinds compare by kind and text form: prepare every cell once.
        std::vector<SortCell> prepared(present.size());
        for (std::uint32_t slot = 0; slot < present.size(); ++slot)
            prepareCell(store, present[slot].second, prepared[slot]);
        appendPreparedOrder(prepared, present, dir, order);
    }
    order.insert(order.end(), absent.begin(), absent.end());
    return order;
}

RowOrder sortColumn(const TableSource& source, std::size_t column, SortDir dir)
{
    const DocumentStore& store = source.store();
    const std::size_t rows = source.rowCount();
    std::vector<std::pair<std::uint32_t, NodeId>> nodes; // row, cell
    std::vector<std::pair<std::uint32_t, TableCell>> held; // rows whose cell the table holds itself
    RowOrder absent;
    for (std::size_t r = 0; r < rows; ++r) {
        TableCell cell = source.cell(r, column);
        switch (cell.kind) {
        case TableCell::Kind::Absent: absent.push_back(std::uint32_t(r)); break;
        case TableCell::Kind::Node: nodes.emplace_back(std::uint32_t(r), cell.node); break;
        case TableCell::Kind::Scalar: held.emplace_back(std::uint32_t(r), std::move(cell)); break;
        }
    }
    if (held.empty())
        return sortCells(store, nodes, absent, dir);
    // Store values and held scalars together: prepared cells in row order, sorted as mixed.
    std::vector<std::pair<std::uint32_t, NodeId>> present;
    std::vector<SortCell> prepared;
    present.reserve(nodes.size() + held.size());
    prepared.reserve(nodes.size() + held.size());
    std::size_t n = 0, h = 0;
    while (n < nodes.size() || h < held.size()) {
        const bool takeNode = h == held.size() || (n < nodes.size() && nodes[n].first < held[h].first);
        SortCell& cell = prepared.emplace_back();
        if (takeNode) {
            present.emplace_back(nodes[n].first, nodes[n].second);
            prepareCell(store, nodes[n++].second, cell);
        } else {
            present.emplace_back(held[h].first, 0);
            prepareScalar(held[h++].second.scalar, cell);
        }
    }
    RowOrder order;
    order.reserve(rows);
    appendPreparedOrder(prepared, present, dir, order);
    order.insert(order.end(), absent.begin(), absent.end());
    return order;
}

} // namespace zendrel
