#pragma once
// A table as every table consumer sees it (row order and sort, column filters, checklists and
// profiles, every export layout): a number of rows, a list of columns, and the cell at a row and
// a column. Grid tables (an array of plain objects) and the flat table implement it.

#include "core/document_store.h"
#include "core/scalar.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zendrel {

// One cell: absent (the row has no value for the column), a value of the document store
// (a scalar or a container), or a scalar the table holds itself.
struct TableCell {
    enum class Kind : std::uint8_t { Absent, Node, Scalar };
    Kind kind = Kind::Absent;
    NodeId node = 0;
    zendrel::Scalar scalar;

    static TableCell absent() { return {}; }
    static TableCell ofNode(NodeId n) { TableCell c; c.kind = Kind::Node; c.node = n; return c; }
    static TableCell ofScalar(zendrel::Scalar s) { TableCell c; c.kind = Kind::Scalar; c.scalar = std::move(s); return c; }
    bool present() const { return kind != Kind::Absent; }
};

class TableSource {
public:
    virtual ~TableSource() = default;
    // The store that Node cells refer to.
    virtual const DocumentStore& store() const = 0;
    virtual std::size_t rowCount() const = 0;
    virtual std::size_t columnCount() const = 0;
    // What sort records and column filters name the column by: a grid table's key text, a flat
    // column's id.
    virtual std::string_view columnId(std::size_t column) const = 0;
    // The header text: a grid table's key text, a flat column's label.
    virtual std::string_view columnLabel(std::size_t column) const = 0;
    virtual TableCell cell(std::size_t row, std::size_t column) const = 0;
};

} // namespace zendrel
