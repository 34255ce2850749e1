#pragma once
// The grid as positioned boxes: what a render builds and what painting, hit-testing and
// locating cells read. Boxes are in draw order (a container before what it holds) and
// indexed by vertical band, so finding the boxes of a viewport does not depend on the size
// of the document.

#include "core/document_store.h"
#include "core/value_kind.h"
#include "views/view_marks.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zendrel {

enum class BoxKind : std::uint8_t {
    Block,        // a whole container block; carries the container's marks
    Headline,     // its 19-pixel headline row
    Twist,        // "▲" of a headline
    TypeGlyph,    // "{ }" or "[ ]"
    Name,         // member key (bold) or 1-based index of the block
    Head,         // the 100-pixel head column under the headline
    TableToggle,  // "Display as table"
    StructureIcon,
    Groove,
    KeyCell,
    ValueCell,
    PreviewCell,
    DropButton,   // "▼" of a preview cell
    Table,        // a whole table (background and lines)
    Corner,       // corner cell of a table
    FlipControl,  // "⇄"
    HeaderCell,
    ColumnMenuButton,
    ResizeGrip,
    TableRow,     // a table row; carries the row's marks
    RowGutter,
    AbsentCell,
    LineLabel,    // first cell of a line of a flipped table
    ChunkRow,
    EmptyCell,    // a table cell whose nested block is drawn on top
    TreeLine,     // a line of the tree view: one value
    TreeChunk,    // a chunk line of the tree view
};

enum BoxFlag : std::uint16_t {
    FlagBold = 1 << 0,
    FlagDisabled = 1 << 1,
    FlagOn = 1 << 2,       // table toggle on, chunk open
    FlagWrap = 1 << 3,     // table cell text wraps
    FlagInTable = 1 << 4,
    FlagObject = 1 << 5,   // type glyph / structure of an object (else array)
    FlagInexact = 1 << 6,  // a number whose number text says another number than the file
};

struct DisplayBox {
    QRect rect;
    BoxKind kind = BoxKind::Block;
    ValueKind valueKind = ValueKind::Null;
    std::uint16_t marks = 0;  // what the list itself marks (dimmed by the filter); search,
                              // query, validation and selection marks are looked up when painted
    std::uint16_t flags = 0;
    std::int32_t table = -1;  // index into DisplayList::tables of the innermost table, or -1
    std::int32_t column = -1; // column index in that table (header, grip, menu button, cells)
    std::uint32_t chunkStart = 0;
    QString text;
    QString detail;           // secondary text: sort/filter marks, corner count, chunk label
    QString tooltip;
    std::int32_t key = -1;    // index into DisplayList::keys of the value it stands for (a chunk
                              // row: its container; table controls: the table)
    std::int32_t line = -1;   // a table's row, chunk row, line or cell: its line under the header
};

struct DisplayTable {
    std::string key;
    NodeId node = 0;
    std::vector<std::string> columns;
    int depth = 0; // number of tables around it
    bool flipped = false;
    int lineCount = 0;   // lines drawn under the header (rows and chunk rows, or a flipped table's)
    int cellColumns = 0; // cells in a line
};

class DisplayList {
public:
    static constexpr int kBand = 128;

    void clear();
    // Drops the boxes and the index but keeps the keys and tables, for placing them again.
    void clearBoxes();
    std::size_t add(DisplayBox box)
    {
        m_locatedValid = m_locatedNodesValid = false;
        m_boxes.push_back(std::move(box));
        return m_boxes.size() - 1;
    }
    // Builds the vertical index; call after the last add and after any move. The content is
    // `width` x `height`; the boxes lie between `bandTop` and `bandBottom` (-1: the height), and
    // only that stretch is indexed, so a list of the visible rows of a tall view stays small.
    void finish(int width, int height, int bandTop = 0, int bandBottom = -1);

    const std::vector<DisplayBox>& boxes() const { return m_boxes; }
    std::vector<DisplayBox>& boxes() { return m_boxes; }
    std::vector<DisplayTable>& tables() { return m_tables; }
    // Names the value `node` whose path key is `key`; answers the index boxes refer to it by.
    std::int32_t addKey(std::string key, NodeId node)
    {
        m_locatedValid = m_locatedNodesValid = false;
        m_keys.push_back(std::move(key));
        m_keyNodes.push_back(node);
        return std::int32_t(m_keys.size() - 1);
    }
    // The path key of a box; empty when it has none.
    const std::string& keyOf(const DisplayBox& box) const;
    const std::string& keyOf(std::size_t boxIndex) const { return keyOf(m_boxes[boxIndex]); }
    const std::string& keyAt(std::int32_t index) const { return m_keys[std::size_t(index)]; }
    // The value a box stands for; nullopt when it has none.
    std::optional<NodeId> nodeOf(const DisplayBox& box) const
    {
        return box.key >= 0 ? std::optional<NodeId>(m_keyNodes[std::size_t(box.key)]) : std::nullopt;
    }
    NodeId nodeAt(std::int32_t index) const { return m_keyNodes[std::size_t(index)]; }
    const std::vector<DisplayTable>& tables() const { return m_tables; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // Indices of the boxes that intersect `area`, in draw order.
    std::vector<std::uint32_t> boxesIn(const QRect& area) const;
    // The innermost (last drawn) box under the point, or -1.
    int hitTest(const QPoint& point) const;
    // The box that stands for the value with this path key (a block, row or cell), or -1.
    int locate(const std::string& key) const;
    // The box that stands for this value, or -1.
    int locate(NodeId node) const;

private:
    std::vector<DisplayBox> m_boxes;
    std::vector<DisplayTable> m_tables;
    std::vector<std::string> m_keys;
    std::vector<NodeId> m_keyNodes; // beside m_keys
    std::vector<std::vector<std::uint32_t>> m_bands;
    int m_bandTop = 0; // content y of the first band
    // Path key -> box, built by the first locate() after the list changed; views into m_keys.
    mutable std::unordered_map<std::string_view, int> m_located;
    mutable bool m_locatedValid = false;
    // Value -> box, built by the first locate(NodeId) after the list changed.
    mutable std::unordered_map<NodeId, int> m_locatedNodes;
    mutable bool m_locatedNodesValid = false;
    int m_width = 0;
    int m_height = 0;
};

} // namespace zendrel
