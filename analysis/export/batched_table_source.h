#pragma once
// A table read on one thread while its document belongs to another: the cells of the rows to
// write are asked for a batch at a time, in the order they are written, from whoever owns the
// document (which hands over copies: scalars by value, containers as their summary), so a writer
// on a worker never reads the document itself and holds only one batch of it.

#include "tables/row_sort.h"
#include "tables/table_source.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace zendrel {

// The copy of cell `column` of `row` of `source` that a batch carries.
TableCell detachedCell(const TableSource& source, std::size_t row, std::size_t column);

class BatchedTableSource : public TableSource {
public:
    // Fills `cells` with columnCount() copies per row of `rows`, row after row; false when the
    // export stops (the cells are then never read).
    using Fetch = std::function<bool(std::span<const std::uint32_t> rows, std::vector<TableCell>& cells)>;

    // `rows`: the rows that will be written, in the order they are written; `rowCount`: the
    // table's own row count. `batchRows` rows are fetched at a time; all of them at once when
    // they are fewer, or few enough for the table to be written flipped.
    BatchedTableSource(std::vector<std::string> columnIds, std::vector<std::string> columnLabels,
                       std::size_t rowCount, RowOrder rows, Fetch fetch, std::size_t batchRows = 2048);

    const DocumentStore& store() const override;
    std::size_t rowCount() const override { return m_rowCount; }
    std::size_t columnCount() const override { return m_ids.size(); }
    std::string_view columnId(std::size_t column) const override { return m_ids[column]; }
    std::string_view columnLabel(std::size_t column) const override { return m_labels[column]; }
    // A row outside the rows given, or asked for after the export stopped, reads as absent.
    TableCell cell(std::size_t row, std::size_t column) const override;

    const RowOrder& rows() const { return m_rows; }
    // How many of the rows were fetched so far (any thread may ask).
    std::size_t fetchedRows() const { return m_fetched.load(std::memory_order_relaxed); }
    bool stopped() const { return m_stopped; }

private:
    // The position of `row` in the rows, starting the search where the last one was found.
    std::optional<std::size_t> positionOf(std::uint32_t row) const;
    bool load(std::size_t position) const;
    bool oneBatch() const;

    std::vector<std::string> m_ids, m_labels;
    std::size_t m_rowCount;
    RowOrder m_rows;
    Fetch m_fetch;
    std::size_t m_batchRows;
    mutable std::vector<TableCell> m_cells;
    mutable std::size_t m_first = 0, m_end = 0; // positions of the batch held
    mutable std::size_t m_cursor = 0;
    mutable std::atomic<std::size_t> m_fetched{0};
    mutable bool m_stopped = false;
};

} // namespace zendrel
