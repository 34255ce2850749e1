#include "analysis/export/batched_table_source.h"

#include "analysis/export/table_layout.h"
#include "core/text_forms.h"

#include <algorithm>

namespace zendrel {

TableCell detachedCell(const TableSource& source, std::size_t row, std::size_t column)
{
    TableCell cell = source.cell(row, column);
    if (cell.kind != TableCell::Kind::Node)
        return cell;
    const DocumentStore& store = source.store();
    // Every format writes a container as its summary, exactly as it writes a string of that text.
    if (store.isContainer(cell.node))
        return TableCell::ofScalar(Scalar::fromString(containerSummary(store, cell.node)));
    Scalar value = store.scalar(cell.node);
    value.literal.clear();
    return TableCell::ofScalar(std::move(value));
}

BatchedTableSource::BatchedTableSource(std::vector<std::string> columnIds, std::vector<std::string> columnLabels,
                                       std::size_t rowCount, RowOrder rows, Fetch fetch, std::size_t batchRows)
    : m_ids(std::move(columnIds)), m_labels(std::move(columnLabels)), m_rowCount(rowCount), m_rows(std::move(rows)),
      m_fetch(std::move(fetch)), m_batchRows(std::max<std::size_t>(batchRows, 1))
{
}

const DocumentStore& BatchedTableSource::store() const
{
    // Cells are copies: nothing refers to a store.
    static const DocumentStore none;
    return none;
}

std::optional<std::size_t> BatchedTableSource::positionOf(std::uint32_t row) const
{
    const std::size_t n = m_rows.size();
    // Rows are asked for in order (a flipped layout asks for all of them once per column).
    for (std::size_t p : {m_cursor, m_cursor + 1, std::size_t(0)})
        if (p < n && m_rows[p] == row)
            return p;
    auto it = std::find(m_rows.begin(), m_rows.end(), row);
    if (it == m_rows.end())
        return std::nullopt;
    return std::size_t(it - m_rows.begin());
}

bool BatchedTableSource::oneBatch() const
{
    // A layout may write a table this small flipped, reading every row once per column.
    return m_rows.size() <= std::max(m_batchRows, kFlipLimit);
}

bool BatchedTableSource::load(std::size_t position) const
{
    if (m_stopped)
        return false;
    const std::size_t batch = oneBatch() ? m_rows.size() : m_batchRows;
    m_first = position;
    m_end = std::min(m_rows.size(), position + batch);
    m_cells.clear();
    std::span<const std::uint32_t> rows(m_rows.data() + m_first, m_end - m_first);
    if (!m_fetch(rows, m_cells) || m_cells.size() != rows.size() * m_ids.size()) {
        m_stopped = true;
        m_cells.clear();
        m_first = m_end = 0;
        return false;
    }
    m_fetched.store(std::max(m_fetched.load(std::memory_order_relaxed), m_end), std::memory_order_relaxed);
    return true;
}

TableCell BatchedTableSource::cell(std::size_t row, std::size_t column) const
{
    std::optional<std::size_t> position = positionOf(std::uint32_t(row));
    if (!position || column >= m_ids.size())
        return TableCell::absent();
    m_cursor = *position;
    if ((*position < m_first || *position >= m_end) && !load(oneBatch() ? 0 : *position))
        return TableCell::absent();
    return m_cells[(*position - m_first) * m_ids.size() + column];
}

} // namespace zendrel
