#pragma once
// The value checklist of a table column: one item per distinct value key with its row count,
// numbers first (ascending), then strings (in the locale's string order), true, false, null,
// the containers, and "(absent)".

#include "tables/table_source.h"
#include "tables/text_locale.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zendrel {

struct ChecklistItem {
    std::string key;   // value key
    std::string label; // the text shown
    std::size_t count = 0;
    bool operator==(const ChecklistItem&) const = default;
};

// Over every row of the table, whatever is sorted or filtered.
std::vector<ChecklistItem> buildChecklist(const TableSource& source, std::size_t column, const TextLocale& locale);

// Strings ordered by the locale's case- and accent-blind comparison, ties by UTF-16 code units.
int compareStringOrder(std::string_view a, std::string_view b, const TextLocale& locale);

} // namespace zendrel
