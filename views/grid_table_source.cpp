/*
 * Serves an array of objects as a table source whose cells are found through each row's member of
 * the column's key, remembering per column where rows of one shape hold that member.
 */
#include "views/grid_table_source.h"

#include "views/grid_model.h"

namespace zendrel {

GridTableSource::GridTableSource(const DocumentStore& store, NodeId array)
    : GridTableSource(store, array, unionColumns(store, array))
{
}

GridTableSource::GridTableSource(const DocumentStore& store, NodeId array, std::vector<std::string> columns)
    : m_store(store), m_array(array), m_rows(store.kind(array) == ValueKind::Array ? store.size(array) : 0),
      m_columns(std::move(columns)), m_places(m_columns.size())
{
    m_keys.reserve(m_columns.size());
    // Resolved once here; a column whose name is not among the store's keys gets kNoKey and every
    // cell of it reads as absent.
    for (const std::string& column : m_columns) m_keys.push_back(store.keys().find(column).value_or(kNoKey));
}

NodeId GridTableSource::cellNode(std::size_t row, std::size_t column) const
{
    NodeId item = m_store.child(m_array, row);
    KeyId key = m_keys[column];
    if (key == kNoKey || m_store.kind(item) != ValueKind::Object) return kNoCell;
    ShapeId shape = m_store.shape(item);
    Place& known = m_places[column];
    // A row of the shape seen last for this column reuses the stored place without searching its
    // members.
    if (shape != kNoShape && shape == known.shape)
        return known.place == kNoCell ? kNoCell : m_store.child(item, known.place);
    std::optional<NodeId> member = m_store.member(item, key);
    known.shape = shape;
    // The place is kept as an offset from the row's first member so it fits other rows of the same
    // shape: member node 1042 with first member 1040 stores 2, and the next such row returns its
    // child 2.
    known.place = member ? std::uint32_t(*member - m_store.child(item, 0)) : kNoCell;
    return member.value_or(kNoCell);
}

TableCell GridTableSource::cell(std::size_t row, std::size_t column) const
{
    NodeId node = cellNode(row, column);
    return node == kNoCell ? TableCell::absent() : TableCell::ofNode(node);
}

} // namespace zendrel
