/*
 * Builds the grid view's display list from the store and the tab's grid state. buildList keeps a
 * flat vector of layout nodes, seeded with a block for the root, and fills them in index order.
 * Filling appends children (a block's body, nested blocks for expanded containers, nested blocks
 * inside table cells), so one forward pass covers the whole visible tree and every child sits
 * after its parent. Measuring then runs from the end, so each node sees its children's sizes, and
 * placeAll positions the nodes and finishes the list. place and relayoutTable reuse the nodes of
 * the last build without rebuilding them.
 */
#include "views/grid_builder_impl.h"

#include "core/text_forms.h"
#include "core/wtf8.h"
#include "views/cell_text.h"
#include "views/grid_model.h"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace zendrel {

namespace {

constexpr int kMonoPixels = 11;
constexpr int kUiPixels = 12;
// Longest text kept in a box; painting cuts it to the cell anyway.
constexpr qsizetype kMaxBoxText = 600;
// Cap in pixels on a grid value's text width when measuring natural width, so a longer text stops
// widening the value column.
constexpr int kMaxNaturalText = 480;

QString capped(QString text)
{
    // Example: a 700-character text is cut to 599 characters plus "…", which makes 600, so a
    // capped text never exceeds kMaxBoxText.
    if (text.size() > kMaxBoxText) {
        text.truncate(kMaxBoxText - 1);
        text += QChar(0x2026);
    }
    return text;
}

bool isAscii(const QString& text)
{
    // An all-ASCII text lets textWidth multiply by the fixed advance instead of asking the font.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool hasLineBreak(const QString& text)
{
    // Only \n and \r count here, so a tab alone never forces the wrapping layout in cellHeight.
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c == u'\n' || c == u'\r'; });
}

// One line of text: line breaks and tabs show as spaces.
QString oneLine(QString text)
{
    for (QChar& c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    }
    return text;
}

} // namespace

const GridMetrics& GridMetrics::standard()
{
    // Built on first use and shared by every builder; the fonts get fixed pixel sizes and ignore
    // widget fonts.
    static const GridMetrics metrics = [] {
        GridMetrics m;
        m.uiFont = QFont();
        m.uiFont.setPixelSize(kUiPixels);
        m.boldFont = m.uiFont;
        m.boldFont.setBold(true);
        m.monoFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        m.monoFont.setPixelSize(kMonoPixels);
        m.smallFont = m.uiFont;
        m.smallFont.setPixelSize(10);
        QFontMetrics mono(m.monoFont);
        // Rounded up, so that estimated wrapping never needs fewer lines than painting.
        m.monoAdvance = std::max(1, int(std::ceil(QFontMetricsF(m.monoFont).horizontalAdvance(QLatin1Char('0')))));
        m.lineHeight = std::max(13, mono.height());
        return m;
    }();
    return metrics;
}

GridBuilder::GridBuilder(const DocumentStore& store, GridTabState& state, const TextLocale& locale, QString fileName)
    : m(std::make_unique<Impl>(store, state, locale, std::move(fileName)))
{
}

GridBuilder::~GridBuilder() = default;

int GridBuilder::initialColumnWidth(const DocumentStore& store, NodeId array, const std::string& column)
{
    // Starts from the header's UTF-16 length and widens to the longest scalar text among the first
    // 50 rows at most.
    std::size_t w = wtf8::utf16Length(column);
    std::optional<KeyId> id = store.keys().find(column);
    std::size_t rows = std::min<std::size_t>(store.size(array), 50);
    // A column name missing from the key table has no member in any row, so only the header
    // counts.
    for (std::size_t r = 0; id && r < rows; ++r) {
        NodeId row = store.child(array, r);
        // Rows that are not plain objects, and members that are containers, add nothing.
        std::optional<NodeId> v = store.isPlainObject(row) ? store.member(row, *id) : std::nullopt;
        if (v && !store.isContainer(*v))
            w = std::max(w, wtf8::utf16Length(scalarText(store, *v)));
    }
    // w * 7.5 rounded half up, in integers: (15w + 1) / 2.
    long long width = (15LL * static_cast<long long>(w) + 1) / 2 + 48;
    return int(std::clamp<long long>(width, 64, 360));
}

void GridBuilder::build(DisplayList& list, int viewportWidth)
{
    // Derived table data the render does not ask for again is dropped.
    m->tab.tables.beginRender();
    m->buildList(list, viewportWidth);
    m->tab.tables.endRender();
}

void GridBuilder::place(DisplayList& list, int viewportWidth)
{
    m->place(list, viewportWidth);
}

bool GridBuilder::relayoutTable(DisplayList& list, NodeId table, int viewportWidth)
{
    return m->relayoutTable(list, table, viewportWidth);
}

bool GridBuilder::current() const
{
    // The revision is recorded in buildList; any later store change makes the builder stale until
    // the next build.
    return m->revision == m->store.revision();
}

std::uint64_t GridBuilder::measuredNodes() const
{
    return m->measured;
}

void GridBuilder::Impl::buildList(DisplayList& out, int viewportWidth)
{
    out.clear();
    // The helpers add keys and tables through `list`, so it is pointed at the current output
    // before anything is added.
    list = &out;
    nodes.clear();
    revision = store.revision();
    NodeId root = store.root();
    std::int32_t rootKey = out.addKey("[]", root);
    // A scalar root or a collapsed root leaves `nodes` empty, and placeAll then emits the single
    // root line.
    if (!store.isContainer(root) || !isExpanded(state, root)) {
        placeAll(viewportWidth);
        return;
    }
    // Every block adds itself and its body; at most every expanded container is a block, though
    // most of a fully expanded large document stays in closed chunks.
    nodes.reserve(std::min<std::size_t>(2 * state.expanded.size() + 2, std::size_t(1) << 16));
    LayoutNode top;
    bool rootMatched = state.filter && state.filter->isMatch(root);
    addBlock(root, rootKey, top, -1, rootMatched);
    // Fill steps append to `nodes`, which can reallocate, so the bound is re-read on every step
    // and the fill code indexes nodes[i] instead of keeping references across appends.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        switch (nodes[i].type) {
        case LayoutType::Block: fillBlock(i); break;
        case LayoutType::Grid: fillGrid(i); break;
        case LayoutType::Table:
        case LayoutType::Flipped: fillTable(i); break;
        }
    }
    for (std::size_t i = nodes.size(); i-- > 0;)
        measure(i);
    placeAll(viewportWidth);
}

void GridBuilder::Impl::place(DisplayList& out, int viewportWidth)
{
    list = &out;
    out.clearBoxes();
    placeAll(viewportWidth);
}

bool GridBuilder::Impl::relayoutTable(DisplayList& out, NodeId table, int viewportWidth)
{
    bool found = false;
    // Only the first node that shows `table` is marked; the loop stops once one is found.
    for (std::size_t i = 0; i < nodes.size() && !found; ++i) {
        const bool isTable = nodes[i].type == LayoutType::Table || nodes[i].type == LayoutType::Flipped;
        if (!isTable || nodes[i].value != table)
            continue;
        found = true;
        // The table and every node around it; the chain stops at a node already marked.
        for (std::int32_t j = std::int32_t(i); j >= 0 && !nodes[std::size_t(j)].dirty; j = nodes[std::size_t(j)].parent)
            nodes[std::size_t(j)].dirty = true;
    }
    // A table absent from the last build leaves the nodes and the list untouched.
    if (!found)
        return false;
    list = &out;
    // Children come after their parents in the tree: measuring from the end sees children first.
    for (std::size_t i = nodes.size(); i-- > 0;) {
        if (nodes[i].dirty) {
            measure(i);
            // The mark is cleared after measuring, so the next relayout starts clean.
            nodes[i].dirty = false;
        }
    }
    // Placement runs for every node, not only the re-measured ones, since sizes above the table
    // moved.
    place(out, viewportWidth);
    return true;
}

void GridBuilder::Impl::placeAll(int viewportWidth)
{
    // Layout never gets narrower than 200 pixels, however small the viewport.
    const int width = std::max(viewportWidth, 200);
    if (nodes.empty()) {
        if (store.isContainer(store.root()))
            emitCollapsedRoot(width);
        else
            emitScalarRoot(width);
        return;
    }
    LayoutNode& first = nodes.front();
    first.x = 0;
    first.y = 0;
    // The root node stretches to the viewport when its natural width is smaller.
    first.width = std::max(first.naturalWidth, width);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        placeNode(i);
    int right = 0;
    for (const LayoutNode& n : nodes)
        right = std::max(right, n.x + std::max(n.width, n.naturalWidth));
    list->finish(right, first.height + 1);
}

std::int32_t GridBuilder::Impl::addBlock(NodeId value, std::int32_t key, const LayoutNode& around, std::int32_t parent,
                                         bool inMatch)
{
    LayoutNode n;
    n.type = LayoutType::Block;
    n.parent = parent;
    n.value = value;
    n.key = key;
    // A block takes its enclosing table index and depth from `around`; for the root these come
    // from a default LayoutNode.
    n.table = around.table;
    n.depth = around.depth;
    n.inMatch = inMatch;
    nodes.push_back(std::move(n));
    return std::int32_t(nodes.size() - 1);
}

void GridBuilder::Impl::fillBlock(std::size_t i)
{
    NodeId v = nodes[i].value;
    LayoutNode body;
    body.parent = std::int32_t(i);
    body.value = v;
    body.key = nodes[i].key;
    body.table = nodes[i].table;
    body.depth = nodes[i].depth;
    body.inMatch = nodes[i].inMatch;
    body.type = LayoutType::Grid;
    // Large containers read table candidacy from the tab's cache; small ones compute it on each
    // render.
    nodes[i].candidate = GridTableCache::worthCaching(store, v) ? tab.tables.isTableCandidate(store, v)
                                                                : isTableCandidate(store, v);
    // A candidate with at least 2 elements is a table unless it is in tableOff; with fewer it is a
    // table only when it is in tableOff. Example: size 1 and listed gives (false != true), so it
    // is on.
    if (nodes[i].candidate && ((store.size(v) >= 2) != state.tableOff.contains(v))) { // the auto-table rule
        nodes[i].tableOn = true;
        // A flipped entry counts only up to kChunkSize elements; larger tables show unflipped even
        // when marked.
        body.type = state.flipped.contains(v) && store.size(v) <= kChunkSize ? LayoutType::Flipped : LayoutType::Table;
    }
    nodes.push_back(std::move(body));
    nodes[i].body = std::int32_t(nodes.size() - 1);
}

void GridBuilder::Impl::fillGrid(std::size_t i)
{
    NodeId v = nodes[i].value;
    std::size_t n = store.size(v);
    // Children are split into chunks only when there are more than kChunkSize and chunksChildren
    // allows it for this match state.
    if (n > kChunkSize && chunksChildren(state, nodes[i].inMatch)) {
        for (std::size_t start = 0; start < n; start += kChunkSize) {
            GridItem chunk;
            chunk.kind = GridItem::Chunk;
            chunk.key = nodes[i].key;
            chunk.start = std::uint32_t(start);
            // The last chunk may be shorter: with n = 2·kChunkSize + 5 there are three chunks, the
            // last holding 5 children.
            chunk.end = std::uint32_t(std::min(start + kChunkSize, n));
            chunk.open = state.expandedChunks.contains(v, start);
            nodes[i].items.push_back(std::move(chunk));
            // A closed chunk adds only its label item; only open chunks add their children.
            if (nodes[i].items.back().open) {
                for (std::size_t p = start; p < std::min(start + kChunkSize, n); ++p)
                    addGridChild(i, p);
            }
        }
        return;
    }
    for (std::size_t p = 0; p < n; ++p)
        addGridChild(i, p);
}

void GridBuilder::Impl::addGridChild(std::size_t i, std::size_t position)
{
    NodeId parent = nodes[i].value;
    NodeId c = store.child(parent, position);
    bool isArray = store.kind(parent) == ValueKind::Array;
    bool childMatched = false;
    if (state.filter) {
        const FilterRecord& f = *state.filter;
        childMatched = f.isMatch(c);
        bool inherited = f.subtrees() && nodes[i].inMatch;
        // Under a filter a child stays if it matches, if it lies inside a match while the filter
        // keeps subtrees, or if it is an ancestor of a match.
        if (!childMatched && !inherited && !f.isAncestor(c))
            return;
    }
    const std::string& parentKey = keyText(nodes[i].key);
    GridItem item;
    item.value = c;
    item.key = list->addKey(isArray ? childKey(parentKey, position) : childKey(parentKey, store.key(c)), c);
    item.nameBold = !isArray;
    // Array names are 1-based for display, while the key uses the 0-based position.
    item.name = isArray ? QString::number(qulonglong(position) + 1) : toQString(store.key(c));
    item.container = store.isContainer(c);
    if (item.container && isExpanded(state, c)) {
        item.kind = GridItem::Nested;
        item.child = addBlock(c, item.key, nodes[i], std::int32_t(i), nodes[i].inMatch || childMatched);
        // The name is copied to the nested block so its headline can show it; measure reads it
        // from there.
        nodes[std::size_t(item.child)].hasName = true;
        nodes[std::size_t(item.child)].nameBold = item.nameBold;
        nodes[std::size_t(item.child)].name = item.name;
    } else if (item.container) {
        item.text = toQString(inlinePreview(store, c));
    } else {
        item.text = oneLine(toQString(scalarText(store, c)));
        // `cut` is taken before capping, so it records whether the text was shortened.
        item.cut = item.text.size() > kMaxBoxText;
        item.text = capped(std::move(item.text));
    }
    nodes[i].items.push_back(std::move(item));
}

void GridBuilder::Impl::fillTable(std::size_t i)
{
    NodeId v = nodes[i].value;
    const std::string key = keyText(nodes[i].key);
    TableRows rows;
    tableRows(v, nodes[i].inMatch, rows);
    const std::vector<std::string>& columns = *rows.columns;
    const RowOrder& order = *rows.order;
    LayoutNode& n = nodes[i];
    n.total = std::uint32_t(store.size(v));
    // Tables larger than kChunkSize cannot flip, matching the rule in fillBlock.
    n.flipDisabled = n.total > kChunkSize;
    if (auto it = state.colFilters.find(v); it != state.colFilters.end()) {
        // `shown` counts the rows that pass the column filters only, without the filter record.
        n.shown = std::uint32_t(GridTableCache::worthCaching(store, v)
                                    ? tab.tables.filteredCount(store, v, it->second)
                                    : rowOrder(store, v, columns, nullptr, &it->second).size());
        n.showCount = n.shown < n.total; // only while the column filters hide rows
    }
    bool flipped = n.type == LayoutType::Flipped;
    // The display table is pushed before any cell, so ownTable is valid and addTableRow can read
    // the columns from it.
    list->tables().push_back({key, v, columns, n.depth, flipped});
    n.ownTable = std::int32_t(list->tables().size() - 1);
    auto& widthMap = tab.widths[v];
    for (const std::string& column : columns) {
        auto it = widthMap.find(column);
        if (it == widthMap.end())
            it = widthMap.emplace(column, GridBuilder::initialColumnWidth(store, v, column)).first;
    }
    // Key ids are looked up once per column rather than once per cell; a name missing from the key
    // table makes every cell in that column absent.
    std::vector<std::optional<KeyId>> ids;
    for (const std::string& column : columns)
        ids.push_back(store.keys().find(column));
    if (flipped) {
        // Flipped, each line is one column and its cells run across the rows in display order,
        // with one fixed-width slot per row.
        n.rows = order;
        for (std::uint32_t r : order)
            n.rowKeys.push_back(list->addKey(childKey(key, r), store.child(v, r)));
        n.widths.assign(order.size(), GridMetrics::kFlippedWidth);
        for (std::uint32_t c = 0; c < columns.size(); ++c) {
            TableLine line;
            line.row = c;
            line.firstCell = std::uint32_t(nodes[i].cells.size());
            for (std::uint32_t r : order) {
                NodeId row = store.child(v, r);
                TableCell cell = makeCell(i, row, childKey(key, r), columns[c], ids[c]);
                nodes[i].cells.push_back(std::move(cell));
            }
            nodes[i].lines.push_back(line);
        }
        return;
    }
    // Chunk bounds are positions in the visible row order, not original row indices, and
    // expandedChunks is keyed by those starts.
    if (order.size() > kChunkSize) {
        for (std::size_t start = 0; start < order.size(); start += kChunkSize) {
            TableLine chunk;
            chunk.chunk = true;
            chunk.key = nodes[i].key;
            chunk.start = std::uint32_t(start);
            chunk.end = std::uint32_t(std::min(start + kChunkSize, order.size()));
            chunk.open = state.expandedChunks.contains(v, start);
            nodes[i].lines.push_back(chunk);
            for (std::size_t p = start; chunk.open && p < chunk.end; ++p)
                addTableRow(i, order[p], ids);
        }
        return;
    }
    for (std::uint32_t r : order)
        addTableRow(i, r, ids);
}

void GridBuilder::Impl::tableRows(NodeId array, bool inMatch, TableRows& rows)
{
    // Small arrays compute columns and order per render and own them in `rows`; larger arrays
    // point into the tab's cache.
    if (!GridTableCache::worthCaching(store, array)) {
        rows.ownColumns = unionColumns(store, array);
        rows.ownOrder = visibleRowOrder(state, store, array, inMatch, rows.ownColumns);
        rows.columns = &rows.ownColumns;
        rows.order = &rows.ownOrder;
        return;
    }
    rows.columns = &tab.tables.unionColumns(store, array);
    pruneColumnFilters(state, array, *rows.columns);
    auto sort = state.sort.find(array);
    auto filters = state.colFilters.find(array);
    rows.order = &tab.tables.rowOrder(store, array, sort != state.sort.end() ? &sort->second : nullptr,
                                      filters != state.colFilters.end() ? &filters->second : nullptr);
    // When the filter record hides rows, the cached order is copied before it is reduced, so the
    // cache itself is left unchanged.
    if (filterRecordHidesRows(state, array, inMatch)) {
        rows.ownOrder = *rows.order;
        keepFilterRecordRows(state, store, array, inMatch, rows.ownOrder);
        rows.order = &rows.ownOrder;
    }
}

void GridBuilder::Impl::addTableRow(std::size_t i, std::uint32_t row, const std::vector<std::optional<KeyId>>& columnIds)
{
    // Row keys use the original row index, so a key stays stable under sorting and filtering.
    const std::string rowKey = childKey(keyText(nodes[i].key), row);
    NodeId rowNode = store.child(nodes[i].value, row);
    TableLine line;
    line.row = row;
    line.key = list->addKey(rowKey, rowNode);
    line.firstCell = std::uint32_t(nodes[i].cells.size());
    const auto& columns = list->tables()[std::size_t(nodes[i].ownTable)].columns;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        TableCell cell = makeCell(i, rowNode, rowKey, columns[c], columnIds[c]);
        nodes[i].cells.push_back(std::move(cell));
    }
    nodes[i].lines.push_back(line);
}

TableCell GridBuilder::Impl::makeCell(std::size_t i, NodeId row, const std::string& rowKey, const std::string& column,
                                      std::optional<KeyId> columnId)
{
    TableCell cell;
    std::optional<NodeId> v = columnId && store.isPlainObject(row) ? store.member(row, *columnId) : std::nullopt;
    // The cell is absent when the column has no key id, the row is not a plain object, or the row
    // lacks the member; its key is then the row's.
    if (!v) {
        cell.key = list->addKey(rowKey, row);
        return cell;
    }
    cell.value = *v;
    std::string key = childKey(rowKey, column);
    if (!store.isContainer(*v)) {
        cell.kind = TableCell::Scalar;
        cell.key = list->addKey(std::move(key), *v);
        cell.text = toQString(scalarText(store, *v));
        // `shortened` keeps the capping state for good, while `cut` can also be set later by
        // wrapping.
        cell.shortened = cell.cut = cell.text.size() > kMaxBoxText;
        cell.text = capped(std::move(cell.text));
        return cell;
    }
    bool open = isExpanded(state, *v);
    cell.key = list->addKey(std::move(key), *v);
    if (!open) {
        cell.kind = TableCell::Preview;
        cell.text = toQString(inlinePreview(store, *v));
        return cell;
    }
    cell.kind = TableCell::Nested;
    LayoutNode around;
    around.table = nodes[i].ownTable;
    around.depth = nodes[i].depth + 1;
    // A nested block in a cell counts as matched when its table is inside a match, when the value
    // matches, or when its row matches.
    bool matched = nodes[i].inMatch || (state.filter && state.filter->isMatch(*v));
    // Rows of a table are filtered as a whole; the match state of the row itself counts too.
    if (state.filter && state.filter->isMatch(row))
        matched = true;
    // The nested block belongs to this table and sits one depth deeper; its parent is this table
    // node, so relayout reaches it.
    cell.child = addBlock(*v, cell.key, around, std::int32_t(i), matched);
    return cell;
}

int GridBuilder::Impl::textWidth(const QString& text) const
{
    if (isAscii(text))
        return int(text.size()) * metrics.monoAdvance;
    return int(std::ceil(QFontMetricsF(metrics.monoFont).horizontalAdvance(text)));
}

int GridBuilder::Impl::cachedWidth(int& slot, const QString& text) const
{
    // A negative slot means not yet measured; the width is then kept in the item or cell for later
    // measures.
    if (slot < 0)
        slot = textWidth(text);
    return slot;
}

int GridBuilder::Impl::nameWidth(NodeId member, bool isIndex, const QString& name)
{
    // A few pixels of slack: painting may resolve the font at a fractional width.
    if (isIndex)
        return uiMetrics.horizontalAdvance(name) + 3;
    // Key widths are cached by KeyId; ids past the cache size are measured every time. Indices use
    // the UI font and keys use the bold font.
    KeyId id = store.keyId(member);
    if (id >= keyWidths.size())
        return boldMetrics.horizontalAdvance(name) + 3;
    if (keyWidths[id] < 0)
        keyWidths[id] = boldMetrics.horizontalAdvance(name) + 3;
    return keyWidths[id];
}

void GridBuilder::Impl::measure(std::size_t i)
{
    ++measured;
    LayoutNode& n = nodes[i];
    switch (n.type) {
    case LayoutType::Block: {
        const LayoutNode& body = nodes[std::size_t(n.body)];
        if (n.hasName && n.nameAdvance < 0)
            n.nameAdvance = (n.nameBold ? boldMetrics : uiMetrics).horizontalAdvance(n.name);
        // The headline needs 48 pixels, plus the name and 8 pixels when the block has a name.
        int headline = 48 + (n.hasName ? n.nameAdvance + 8 : 0);
        n.naturalWidth = std::max(GridMetrics::kHeadWidth + body.naturalWidth, headline);
        // A block is at least its headline plus one row and 2 pixels tall, even with an empty
        // body.
        n.height = GridMetrics::kHeadline + std::max(body.height, GridMetrics::kRowHeight + 2);
        break;
    }
    case LayoutType::Grid: measureGrid(n); break;
    case LayoutType::Table:
    case LayoutType::Flipped: measureTable(n); break;
    }
}

void GridBuilder::Impl::measureGrid(LayoutNode& n)
{
    int keyWidth = GridMetrics::kMinKeyWidth;
    int valueWidth = 0;
    int nested = 0;
    int height = 0;
    for (GridItem& item : n.items) {
        switch (item.kind) {
        case GridItem::Pair: {
            // The key column fits the widest name plus padding, but never less than kMinKeyWidth;
            // items with nameBold false are indices.
            keyWidth = std::max(keyWidth, nameWidth(item.value, !item.nameBold, item.name) + 2 * GridMetrics::kPad);
            int content = std::min(cachedWidth(item.textWidth, item.text), kMaxNaturalText);
            // A container value reserves room for its button plus 36 pixels; a scalar reserves its
            // chip plus 8 pixels.
            int extra = item.container ? GridMetrics::kButton + 36 : GridMetrics::kChipWidth + 8;
            valueWidth = std::max(valueWidth, content + extra + 2 * GridMetrics::kPad);
            height += GridMetrics::kRowHeight;
            break;
        }
        case GridItem::Nested:
            // Nested blocks are indented; the grid's natural width is the larger of key plus value
            // width and the widest indented nested block.
            nested = std::max(nested, nodes[std::size_t(item.child)].naturalWidth + GridMetrics::kIndent);
            height += nodes[std::size_t(item.child)].height;
            break;
        case GridItem::Chunk:
            // Chunk labels take one row and need at least 160 pixels.
            valueWidth = std::max(valueWidth, 160);
            height += GridMetrics::kRowHeight;
            break;
        }
    }
    n.keyWidth = keyWidth;
    n.naturalWidth = std::max(keyWidth + valueWidth, nested);
    n.height = height;
}

int GridBuilder::Impl::cellHeight(TableCell& cell, int width) const
{
    switch (cell.kind) {
    case TableCell::Absent:
    case TableCell::Preview: return GridMetrics::kRowHeight;
    case TableCell::Nested: return nodes[std::size_t(cell.child)].height + 8;
    case TableCell::Scalar: break;
    }
    // `cut` is reset to the capping state on every measure, so a wider column can clear a cut that
    // came from wrapping.
    cell.cut = cell.shortened;
    // A number is never broken: its column grows, or it is cut with "…" on its one line.
    if (store.kind(cell.value) == ValueKind::Number)
        return GridMetrics::kRowHeight;
    const int avail = std::max(1, GridMetrics::cellTextWidth(width));
    // A single-line text that fits takes one row without laying out the text.
    if (!hasLineBreak(cell.text) && cachedWidth(cell.textWidth, cell.text) <= avail)
        return GridMetrics::kRowHeight;
    const CellText laid(cell.text, metrics.monoFont, avail, GridMetrics::kMaxCellLines);
    cell.cut = cell.shortened || laid.cut();
    // Otherwise the text is laid out over at most kMaxCellLines lines, and the height is the
    // laid-out height plus 5 pixels, never below one row.
    return std::max(GridMetrics::kRowHeight, laid.height() + 5);
}

void GridBuilder::Impl::measureTable(LayoutNode& n)
{
    const DisplayTable& table = list->tables()[std::size_t(n.ownTable)];
    bool flipped = n.type == LayoutType::Flipped;
    int gutter = GridMetrics::kMinGutter;
    int glyph = uiMetrics.horizontalAdvance(QStringLiteral("{ } "));
    for (const TableLine& line : n.lines) {
        if (!line.chunk && !flipped)
            gutter = std::max(gutter, glyph + uiMetrics.horizontalAdvance(QString::number(line.row + 1)) + 2 * GridMetrics::kPad + 3);
    }
    if (flipped) {
        for (const std::string& column : table.columns)
            gutter = std::max(gutter, uiMetrics.horizontalAdvance(toQString(column)) + 2 * GridMetrics::kPad + 3);
    } else {
        // Widen columns whose cells hold expanded blocks (deeper tables were measured already)
        // or numbers wider than the column: a number is never broken over lines.
        auto& widthMap = tab.widths[table.node];
        n.widths.clear();
        for (const std::string& column : table.columns)
            n.widths.push_back(widthMap[column]);
        const auto dragged = tab.draggedWidths.find(table.node);
        const auto byHand = [&](std::size_t c) {
            return dragged != tab.draggedWidths.end() && dragged->second.contains(table.columns[c]);
        };
        for (const TableLine& line : n.lines) {
            for (std::size_t c = 0; !line.chunk && c < table.columns.size(); ++c) {
                TableCell& cell = n.cells[line.firstCell + c];
                int need = 0;
                if (cell.kind == TableCell::Nested)
                    need = nodes[std::size_t(cell.child)].naturalWidth + 14;
                else if (cell.kind == TableCell::Scalar && store.kind(cell.value) == ValueKind::Number && !byHand(c))
                    need = GridMetrics::cellWidthFor(cachedWidth(cell.textWidth, cell.text));
                if (need > n.widths[c]) {
                    n.widths[c] = need;
                    // A widened width is written back to the tab's map, so later renders start
                    // from it.
                    widthMap[table.columns[c]] = need;
                }
            }
        }
    }
    if (n.showCount) {
        QString count = QStringLiteral(" %1/%2").arg(QString::fromStdString(locale.groupDigits(n.shown)),
                                                     QString::fromStdString(locale.groupDigits(n.total)));
        gutter = std::max(gutter, 26 + QFontMetrics(metrics.smallFont).horizontalAdvance(count) + GridMetrics::kPad);
    }
    n.gutter = gutter;
    int height = GridMetrics::kHeaderHeight;
    // Flipped lines hold one cell per row and use per-row widths; other lines hold one cell per
    // column.
    std::size_t cellsPerLine = flipped ? n.rows.size() : table.columns.size();
    for (TableLine& line : n.lines) {
        int h = GridMetrics::kRowHeight;
        // Chunk lines add no cells and stay one row tall.
        for (std::size_t c = 0; !line.chunk && c < cellsPerLine; ++c)
            h = std::max(h, cellHeight(n.cells[line.firstCell + c], n.widths[c]));
        line.height = h;
        height += h;
    }
    int width = gutter;
    for (int w : n.widths)
        width += w;
    n.naturalWidth = width;
    n.height = height;
}

QString GridBuilder::Impl::chunkLabel(std::uint32_t first, std::uint32_t last) const
{
    // Both bounds use the locale's digit grouping, for example "[1 … 100]".
    return QStringLiteral("[%1 \u2026 %2]").arg(QString::fromStdString(locale.groupDigits(first)),
                                                 QString::fromStdString(locale.groupDigits(last)));
}

} // namespace zendrel
