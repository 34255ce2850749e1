/*
 * Profiles a column over a given list of rows. Absent and null cells are counted as nullish; each
 * other cell adds its distinct identity to a set, and the smallest and largest number or string
 * are tracked. A container's identity comes from canonicalText, which writes it as JSON with
 * object members sorted by key, so objects that differ only in member order count once.
 * nullShareText turns the profile's counts into the null-share text with integer arithmetic only.
 */
#include "tables/column_profile.h"

#include "core/number_text.h"
#include "core/text_forms.h"
#include "tables/column_checklist.h"
#include "tables/table_cells.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace zendrel {

namespace {

// JSON text with every object's members sorted by key in UTF-16 order, written without
// recursion so any depth is safe.
std::string canonicalText(const DocumentStore& store, NodeId root)
{
    // Each frame is an open container, holding its children in writing order and the position of
    // the next one to write.
    struct Frame {
        NodeId container;
        std::vector<NodeId> order; // children in the order they are written
        std::size_t next = 0;
    };
    std::string out;
    std::vector<Frame> stack;
    auto open = [&](NodeId v) {
        if (!store.isContainer(v)) {
            appendJsonText(out, store.scalar(v));
            return;
        }
        bool object = store.kind(v) == ValueKind::Object;
        out += object ? '{' : '[';
        Frame f{v, {}, 0};
        std::size_t n = store.size(v);
        f.order.reserve(n);
        for (std::size_t i = 0; i < n; ++i)
            f.order.push_back(store.child(v, i));
        if (object) {
            // The sort is stable, so members with equal keys keep their stored order; arrays keep
            // their element order. Example: {"b":1,"a":2} and {"a":2,"b":1} both give
            // {"a":2,"b":1}.
            std::stable_sort(f.order.begin(), f.order.end(), [&store](NodeId a, NodeId b) {
                return compareUtf16(store.key(a), store.key(b)) < 0;
            });
        }
        stack.push_back(std::move(f));
    };
    open(root);
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.order.size()) {
            out += store.kind(top.container) == ValueKind::Object ? '}' : ']';
            stack.pop_back();
            continue;
        }
        // A comma goes before every child except the first.
        if (top.next > 0)
            out += ',';
        NodeId child = top.order[top.next++];
        if (store.kind(top.container) == ValueKind::Object) {
            appendJsonString(out, store.key(child));
            out += ':';
        }
        open(child); // may grow the stack: `top` is not used after this
    }
    return out;
}

} // namespace

std::string distinctIdentity(const TableSource& source, const TableCell& cell)
{
    // The "c:" prefix keeps container identities apart from the value keys of scalars.
    if (cell.kind == TableCell::Kind::Node && source.store().isContainer(cell.node))
        return "c:" + canonicalText(source.store(), cell.node);
    return cellValueKey(source, cell);
}

ColumnProfile profileColumn(const TableSource& source, std::size_t column, const RowOrder& rows,
                            const TextLocale& locale)
{
    ColumnProfile p;
    p.count = rows.size();
    std::unordered_set<std::string> identities;
    bool allNumbers = true, allStrings = true;
    double minNumber = 0, maxNumber = 0;
    // These views point into the source's strings and are copied into the profile only at the end.
    std::string_view minString, maxString;
    for (std::uint32_t r : rows) {
        TableCell cell = source.cell(r, column);
        ValueKind kind = cellKind(source, cell);
        if (!cell.present() || kind == ValueKind::Null) {
            ++p.nullish;
            continue;
        }
        // This is true for the first non-nullish cell only, which seeds the minimum and maximum.
        bool first = identities.empty();
        identities.insert(distinctIdentity(source, cell));
        allNumbers = allNumbers && kind == ValueKind::Number;
        allStrings = allStrings && kind == ValueKind::String;
        if (kind == ValueKind::Number) {
            double n = cellNumber(source, cell);
            if (first || n < minNumber)
                minNumber = n;
            if (first || n > maxNumber)
                maxNumber = n;
        } else if (kind == ValueKind::String) {
            std::string_view s = cellString(source, cell);
            if (first || compareStringOrder(s, minString, locale) < 0)
                minString = s;
            if (first || compareStringOrder(s, maxString, locale) > 0)
                maxString = s;
        }
    }
    // Example: four rows holding 2, 10, null and 2 give count 4, nullish 1, nonNull 3, distinct 2,
    // min and max as the number text of 2 and 10, and nullishPct 25.
    p.nonNull = p.count - p.nullish;
    p.distinct = identities.size();
    p.nullishPct = p.count == 0 ? 0 : double(p.nullish) * 100 / double(p.count);
    if (p.nonNull == 0) {
        p.minMaxKind = MinMaxKind::None;
    } else if (allNumbers) {
        p.minMaxKind = MinMaxKind::Number;
        p.min = numberText(minNumber);
        p.max = numberText(maxNumber);
    } else if (allStrings) {
        p.minMaxKind = MinMaxKind::String;
        p.min = std::string(minString);
        p.max = std::string(maxString);
    } else {
        // Mixed covers any column whose non-null cells are of more than one kind, or of a kind
        // other than number or string, such as all booleans; min and max stay empty.
        p.minMaxKind = MinMaxKind::Mixed;
    }
    return p;
}

std::string nullShareText(const ColumnProfile& profile, const TextLocale& locale)
{
    std::string share = "0";
    if (profile.count != 0) {
        std::uint64_t nullish = profile.nullish, count = profile.count;
        // Whole percentages are written without a decimal, e.g. 1 of 4 gives "25".
        if (nullish * 100 % count == 0) {
            share = std::to_string(nullish * 100 / count);
        } else { // one decimal, rounded half up from the exact ratio
            // Adding count before dividing by 2·count rounds half up. Example: 1 of 16 is 6.25%,
            // so tenths = (2000 + 16) / 32 = 63, giving "6.3"; 1 of 3 gives 2003 / 6 = 333, giving
            // "33.3".
            std::uint64_t tenths = (nullish * 2000 + count) / (2 * count);
            share = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
        }
    }
    return locale.groupDigits(profile.nullish) + " (" + share + "%)";
}

} // namespace zendrel
