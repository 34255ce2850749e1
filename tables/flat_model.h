#pragma once
// The flat table of a document: the dominant chain of nested arrays (the one that yields the
// most rows), one row per innermost item, the fields of each item's ancestors repeated on its
// rows, and every array off the chain spread into numbered columns. Cells are scalar nodes of
// the store; each is kept once, with the item it belongs to, not copied into every row.
// Structure only depends on containers, which edits never change; the model refers to the
// store and must not outlive it. Every walk uses explicit stacks.

#include "core/node_array.h"
#include "core/path.h"
#include "tables/table_source.h"
#include "tables/text_locale.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zendrel {

// The path key of the Path ["$flat"]: the flat view files its sort, filters and pages under it.
inline constexpr std::string_view kFlatTableKey = "[\"$flat\"]";

class FlatModel : public TableSource {
public:
    explicit FlatModel(const DocumentStore& store);

    // The relative path (object keys only, possibly empty) from an item of one level to the
    // array whose items form the next level.
    struct Link {
        std::vector<std::string> rel;
    };
    struct Column {
        std::string id;              // path key of [level, ...rel]
        std::uint32_t level = 0;     // 0 for leaves of the root
        Path rel;                    // from the item of that level to the leaf
        std::uint32_t prefixLen = 0; // leading segments of a row's path that lead to that item
        std::string label;
    };

    const std::vector<Link>& chain() const { return m_chain; }
    const std::vector<Column>& columns() const { return m_columns; }
    // Items dropped because the chain's array was missing, not an array, or empty in them.
    std::size_t droppedEmpty() const { return m_droppedEmpty; }

    // "$", or each link's display path followed by "[]", joined by ".": orders[].items[].
    std::string chainText() const;
    // "{chain} — {count} rows", and " · {dropped} parents had no items — not shown" when any.
    std::string bandText(std::size_t count, const TextLocale& locale) const;
    // The keys of every link's rel, one after the other (export files are named after them).
    Path chainPath() const;

    // The Path of the row's innermost item.
    Path rowPath(std::size_t row) const;
    // The row path's first prefixLen segments followed by the column's rel.
    Path cellPath(std::size_t row, std::size_t column) const;
    // The scalar node of the cell, or kNoCell when the row has no value for the column.
    NodeId cellNode(std::size_t row, std::size_t column) const;
    static constexpr NodeId kNoCell = 0xFFFFFFFFu;

    const DocumentStore& store() const override { return m_store; }
    std::size_t rowCount() const override { return m_items.empty() ? 0 : m_items.back().size(); }
    std::size_t columnCount() const override { return m_columns.size(); }
    std::string_view columnId(std::size_t column) const override { return m_columns[column].id; }
    std::string_view columnLabel(std::size_t column) const override { return m_columns[column].label; }
    TableCell cell(std::size_t row, std::size_t column) const override;

    // Memory held by the model, for benchmarks.
    std::size_t memoryBytes() const;

    // One item of a level: its parent item (at the level above), its index in the parent's
    // chain array, the columns it has values for (a shared sequence), and where its values
    // start in the cell pool.
    struct Item {
        std::uint32_t parent;
        std::uint32_t index;
        std::uint32_t signature;
        std::uint32_t cellsBegin;
    };

private:
    friend class FlatModelBuilder;
    std::uint32_t itemAt(std::size_t row, std::uint32_t level) const;

    const DocumentStore& m_store;
    std::vector<Link> m_chain;
    std::vector<Column> m_columns;
    std::size_t m_droppedEmpty = 0;
    std::vector<std::vector<Item>> m_items; // per level; the last level's items are the rows
    NodeArray<NodeId> m_cells;              // the leaves of every item, in walk order
    // Per signature: the first of its (column, place) pairs, sorted by column, and their count.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_signatureRange;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_lookupPairs;
};

} // namespace zendrel
