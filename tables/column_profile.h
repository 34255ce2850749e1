#pragma once
// The profile of a table column over some of its rows: how many, how many distinct, the
// smallest and largest value, and the share of absent or null cells.

#include "tables/row_sort.h"
#include "tables/table_source.h"
#include "tables/text_locale.h"

#include <cstddef>
#include <optional>
#include <string>

namespace zendrel {

enum class MinMaxKind { None, Number, String, Mixed };

struct ColumnProfile {
    std::size_t count = 0;
    std::size_t nonNull = 0;
    std::size_t distinct = 0;
    std::size_t nullish = 0;   // absent or null
    double nullishPct = 0;     // of count; 0 when count is 0
    std::optional<std::string> min, max;
    MinMaxKind minMaxKind = MinMaxKind::None;
};

// Profiles `column` over the rows in `rows` (the table's profiled rows).
ColumnProfile profileColumn(const TableSource& source, std::size_t column, const RowOrder& rows,
                            const TextLocale& locale);

// The identity two values share when they count as one distinct value: a scalar's value key,
// a container's "c:" and its canonical text (members sorted by key).
std::string distinctIdentity(const TableSource& source, const TableCell& cell);

// "{nullish} ({share}%)", the share whole or with one decimal rounded half up.
std::string nullShareText(const ColumnProfile& profile, const TextLocale& locale);

} // namespace zendrel
