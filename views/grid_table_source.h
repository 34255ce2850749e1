#pragma once
// A grid table (an array of plain objects) as a table source: rows are the array's items,
// columns its union columns, and a cell is the row's member of that key. Rows of one object
// shape hold a column at one place, so reading a table row after row finds each cell at once.
// The per-column place caches make it unsafe to read one source from two threads at a time.

#include "tables/table_source.h"

#include <string>
#include <vector>

namespace zendrel {

class GridTableSource : public TableSource {
public:
    // The table's union columns are computed here.
    GridTableSource(const DocumentStore& store, NodeId array);
    GridTableSource(const DocumentStore& store, NodeId array, std::vector<std::string> columns);

    const DocumentStore& store() const override { return m_store; }
    std::size_t rowCount() const override { return m_rows; }
    std::size_t columnCount() const override { return m_columns.size(); }
    std::string_view columnId(std::size_t column) const override { return m_columns[column]; }
    std::string_view columnLabel(std::size_t column) const override { return m_columns[column]; }
    TableCell cell(std::size_t row, std::size_t column) const override;

    NodeId array() const { return m_array; }
    const std::vector<std::string>& columns() const { return m_columns; }
    // The member node of the row for the column, or kNoCell.
    NodeId cellNode(std::size_t row, std::size_t column) const;
    static constexpr NodeId kNoCell = 0xFFFFFFFFu;

private:
    struct Place {
        ShapeId shape = kNoShape;
        std::uint32_t place = 0; // kNoCell: rows of this shape lack the column
    };

    const DocumentStore& m_store;
    NodeId m_array;
    std::size_t m_rows;
    std::vector<std::string> m_columns;
    std::vector<KeyId> m_keys; // kNoKey for a column no key of the store names
    mutable std::vector<Place> m_places;
};

} // namespace zendrel
