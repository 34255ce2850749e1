#pragma once
// The layout tree a grid render fills before it emits boxes: container blocks, children
// grids, tables and flipped tables, stored flat with parents before children so that every
// pass over it is a loop, never a recursion.

#include "core/document_store.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace zendrel {

enum class LayoutType : std::uint8_t { Block, Grid, Table, Flipped };

// One row of a children grid.
struct GridItem {
    enum Kind : std::uint8_t { Pair, Nested, Chunk };
    Kind kind = Pair;
    bool open = false;     // a chunk row that is open
    bool nameBold = false; // a member key (else a 1-based index)
    bool container = false;
    bool cut = false;      // the text was shortened before layout
    std::uint32_t start = 0, end = 0; // chunk positions
    NodeId value = 0;
    std::int32_t key = -1;
    std::int32_t child = -1; // the nested block
    int textWidth = -1;      // measured width of text, -1 before measuring
    QString name;
    QString text; // scalar text or inline preview
};

// One cell of a table line.
struct TableCell {
    enum Kind : std::uint8_t { Absent, Scalar, Preview, Nested };
    Kind kind = Absent;
    NodeId value = 0;
    std::int32_t key = -1;
    std::int32_t child = -1;
    bool shortened = false; // the text was shortened before layout
    bool cut = false;       // part of the text is not drawn (shortened, or past the line cap)
    int textWidth = -1;     // measured one-line width of text, -1 before measuring
    QString text;
};

// A table row, a chunk row, or a line of a flipped table.
struct TableLine {
    bool chunk = false;
    bool open = false;
    std::uint32_t start = 0, end = 0;
    std::uint32_t row = 0; // row index (a flipped table: the column index)
    std::int32_t key = -1;
    std::uint32_t firstCell = 0;
    int height = 0;
};

struct LayoutNode {
    LayoutType type = LayoutType::Block;
    std::int32_t parent = -1; // the node it lies in
    bool dirty = false;       // to be measured again (a column width changed inside it)
    NodeId value = 0;
    std::int32_t key = -1;
    std::int32_t table = -1;  // innermost table around the node (display list index)
    int depth = 0;            // number of tables around it
    bool inMatch = false;     // it or one of its ancestors is a filter match
    // Block
    QString name;
    int nameAdvance = -1; // measured width of name, -1 before measuring
    bool hasName = false, nameBold = false, candidate = false, tableOn = false;
    std::int32_t body = -1;
    // Grid
    std::vector<GridItem> items;
    int keyWidth = 0;
    // Table and flipped table
    std::int32_t ownTable = -1;
    std::vector<TableLine> lines;
    std::vector<TableCell> cells;
    std::vector<int> widths; // column widths (a flipped table: its instance columns)
    std::vector<std::uint32_t> rows; // a flipped table: the rows shown as columns
    std::vector<std::int32_t> rowKeys; // a flipped table: the keys of those rows
    int gutter = 0;
    std::uint32_t total = 0, shown = 0;
    bool showCount = false, flipDisabled = false;
    // Measured and placed
    int naturalWidth = 0, height = 0;
    int x = 0, y = 0, width = 0;
};

} // namespace zendrel
