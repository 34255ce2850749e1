/*
 * Reads a table cell the same way whether it refers to a store value or carries its own scalar.
 * Each accessor branches on the cell's kind and forwards either to the source's store or to the
 * scalar fields. cellValueKey builds on these accessors to give every cell a string key whose type
 * prefix keeps values of different kinds apart. Its row and column overload first fetches the cell
 * through the source.
 */
#include "tables/table_cells.h"

#include "core/number_text.h"

namespace zendrel {

ValueKind cellKind(const TableSource& source, const TableCell& cell)
{
    switch (cell.kind) {
    case TableCell::Kind::Node: return source.store().kind(cell.node);
    case TableCell::Kind::Scalar: return cell.scalar.kind;
    case TableCell::Kind::Absent: break;
    }
    // Absent cells fall out of the switch and read as Null, so only present() tells an absent cell
    // from a null one.
    return ValueKind::Null;
}

double cellNumber(const TableSource& source, const TableCell& cell)
{
    // Any cell that is not a Node cell, Absent included, reads the cell's own scalar.
    return cell.kind == TableCell::Kind::Node ? source.store().number(cell.node) : cell.scalar.number;
}

bool cellBoolean(const TableSource& source, const TableCell& cell)
{
    return cell.kind == TableCell::Kind::Node ? source.store().boolean(cell.node) : cell.scalar.boolean;
}

std::string_view cellString(const TableSource& source, const TableCell& cell)
{
    return cell.kind == TableCell::Kind::Node ? source.store().string(cell.node) : std::string_view(cell.scalar.string);
}

std::string cellValueKey(const TableSource& source, const TableCell& cell)
{
    // This is checked before cellKind, which reports an absent cell as Null and would otherwise
    // key it as "null".
    if (!cell.present())
        return "absent";
    switch (cellKind(source, cell)) {
    case ValueKind::String: return "s:" + std::string(cellString(source, cell));
    // A store number and a scalar number of the same value produce the same number text and so
    // share a key.
    case ValueKind::Number: return "n:" + numberText(cellNumber(source, cell));
    case ValueKind::Boolean: return cellBoolean(source, cell) ? "b:true" : "b:false";
    case ValueKind::Null: return "null";
    case ValueKind::Object:
    // Objects and arrays all share one key, so a column filter keeps or excludes every container
    // in the column together.
    case ValueKind::Array: return "container";
    }
    return "absent";
}

std::string cellValueKey(const TableSource& source, std::size_t row, std::size_t column)
{
    return cellValueKey(source, source.cell(row, column));
}

} // namespace zendrel
