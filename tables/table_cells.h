#pragma once
// Reading the cells of a table source: kind, number, text and value key, whether the cell is a
// value of the store or a scalar the table holds itself.

#include "tables/table_source.h"

#include <string>
#include <string_view>

namespace zendrel {

// The kind of a present cell; Null for an absent one (check present() first).
ValueKind cellKind(const TableSource& source, const TableCell& cell);
double cellNumber(const TableSource& source, const TableCell& cell);
bool cellBoolean(const TableSource& source, const TableCell& cell);
// A string cell's WTF-8 text.
std::string_view cellString(const TableSource& source, const TableCell& cell);

// "s:text", "n:number text", "b:true", "b:false", "null", "container" or "absent".
std::string cellValueKey(const TableSource& source, const TableCell& cell);
std::string cellValueKey(const TableSource& source, std::size_t row, std::size_t column);

} // namespace zendrel
