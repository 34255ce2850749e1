/*
 * Builds a column's value checklist in one pass over every row. Numbers and strings are counted
 * per distinct text in hash maps; booleans, nulls, containers and absent cells go into plain
 * counters. Numbers are then sorted by value and strings by compareStringOrder. Each item's key is
 * prefixed by its kind, so the number 1 ("n:1") and the string "1" ("s:1") stay separate items.
 */
#include "tables/column_checklist.h"

#include "core/number_text.h"
#include "tables/row_sort.h"
#include "tables/table_cells.h"

#include <algorithm>
#include <unordered_map>

namespace zendrel {

int compareStringOrder(std::string_view a, std::string_view b, const TextLocale& locale)
{
    int c = locale.compareBase(a, b);
    // Strings that tie under the locale, such as "a" and "A", are split by their code units, so
    // distinct strings always get a fixed order.
    return c != 0 ? c : compareUtf16(a, b);
}

std::vector<ChecklistItem> buildChecklist(const TableSource& source, std::size_t column, const TextLocale& locale)
{
    struct Distinct {
        double number = 0;
        std::string text; // a string's text, or a number's number text
        std::size_t count = 0;
    };
    std::unordered_map<std::string, std::size_t> numberIndex, stringIndex;
    std::vector<Distinct> numbers, strings;
    std::size_t trueCount = 0, falseCount = 0, nullCount = 0, containerCount = 0, absentCount = 0;
    bool objects = false, arrays = false;

    auto countDistinct = [](std::unordered_map<std::string, std::size_t>& index, std::vector<Distinct>& list,
                            std::string text, double number) {
        // The index maps a text to its entry's position; a new text is appended with count 0 and
        // then counted like any other.
        auto [it, added] = index.try_emplace(text, list.size());
        if (added)
            list.push_back({number, std::move(text), 0});
        ++list[it->second].count;
    };

    std::size_t rows = source.rowCount();
    for (std::size_t r = 0; r < rows; ++r) {
        TableCell cell = source.cell(r, column);
        if (!cell.present()) {
            ++absentCount;
            continue;
        }
        switch (cellKind(source, cell)) {
        case ValueKind::Number: {
            double n = cellNumber(source, cell);
            // Numbers are merged by their number text, so two values that print the same share one
            // item.
            countDistinct(numberIndex, numbers, numberText(n), n);
            break;
        }
        case ValueKind::String: countDistinct(stringIndex, strings, std::string(cellString(source, cell)), 0); break;
        case ValueKind::Boolean: ++(cellBoolean(source, cell) ? trueCount : falseCount); break;
        case ValueKind::Null: ++nullCount; break;
        case ValueKind::Object: objects = true, ++containerCount; break;
        case ValueKind::Array: arrays = true, ++containerCount; break;
        }
    }

    // The sort is stable, so numbers that compare equal keep the order in which they were first
    // seen.
    std::stable_sort(numbers.begin(), numbers.end(),
                     [](const Distinct& a, const Distinct& b) { return a.number < b.number; });
    std::sort(strings.begin(), strings.end(), [&locale](const Distinct& a, const Distinct& b) {
        return compareStringOrder(a.text, b.text, locale) < 0;
    });

    // Example: the values 3, "b", 1, "a" and null, plus one missing cell, give n:1, n:3, s:a, s:b,
    // null and absent, each with count 1.
    std::vector<ChecklistItem> items;
    // The extra five slots are for the fixed items true, false, null, container and absent.
    items.reserve(numbers.size() + strings.size() + 5);
    for (Distinct& d : numbers)
        items.push_back({"n:" + d.text, d.text, d.count});
    for (Distinct& d : strings)
        items.push_back({"s:" + d.text, std::move(d.text), d.count});
    if (trueCount)
        items.push_back({"b:true", "true", trueCount});
    if (falseCount)
        items.push_back({"b:false", "false", falseCount});
    if (nullCount)
        items.push_back({"null", "null", nullCount});
    if (containerCount) {
        // Both kinds seen gives the combined label; otherwise the label names the only kind seen.
        const char* label = objects && arrays ? "{ } / [ ] container" : (arrays ? "[ ] array" : "{ } object");
        items.push_back({"container", label, containerCount});
    }
    if (absentCount)
        items.push_back({"absent", "(absent)", absentCount});
    return items;
}

} // namespace zendrel
