/*
 * Builds the flat table of a document. The chain of nested arrays chosen by chooseFlatChain gives
 * the levels, each element of the innermost array becomes a row, and the leaf values inside the
 * items at every level become columns. FlatModelBuilder walks the items depth first, stores each
 * item's leaf values contiguously in m_cells, and names the set of columns an item has by a node
 * of a signature trie. finishSignatures turns each signature into a table of (column, offset)
 * pairs sorted by column. A read goes from the row to the item at the column's level through
 * parent links, then binary-searches that table for the cell.
 */
#include "tables/flat_model.h"

#include "tables/flat_chain.h"

#include <algorithm>
#include <unordered_map>

namespace zendrel {

namespace {

// Marks "no column" in the caches and "no parent" for the root item.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// The display path of a key-only relative path.
Path keyPath(const std::vector<std::string>& keys)
{
    Path path;
    for (const std::string& key : keys) path.push_back(PathSegment::ofKey(key));
    return path;
}

// Example: links with rels ["data"] and [] give "data[].[]"; zero links give "$".
std::string chainTextOf(const std::vector<FlatModel::Link>& chain, std::size_t links)
{
    if (links == 0) return "$";
    std::string text;
    for (std::size_t i = 0; i < links; ++i) {
        if (i > 0) text.push_back('.');
        if (!chain[i].rel.empty()) text.append(displayPath(keyPath(chain[i].rel)));
        text.append("[]");
    }
    return text;
}

} // namespace

// Builds a flat model in one walk over the items of the chosen chain.
class FlatModelBuilder {
public:
    explicit FlatModelBuilder(FlatModel& model) : m_model(model), m_store(model.m_store) {}
    void build();

private:
    // Relative paths from an item to its leaves, each named by an id; 0 is the empty path.
    struct PathNode {
        PathNode(std::uint32_t parent, bool isIndex, std::uint64_t step) : parent(parent), isIndex(isIndex), step(step) {}
        std::uint32_t parent;
        bool isIndex;
        std::uint64_t step; // KeyId or index
        ShapeId memberShape = kNoShape;          // the shape memberChildren was filled for
        std::vector<std::uint32_t> memberChildren; // by member position, for memberShape
        std::vector<std::uint32_t> indexChildren;  // by index; 0 where not yet known
        std::uint32_t columnLevel = kNone;         // the column last found for this path
        std::uint32_t column = 0;
    };
    // The sequences of columns items have values for, as a trie; 0 is the empty sequence.
    struct Signature {
        std::uint32_t parent;
        std::uint32_t column;
        std::uint32_t depth;
        std::uint32_t lastColumn = kNone; // the step taken from here last
        std::uint32_t lastNext = 0;
    };

    std::uint32_t edge(std::uint32_t node, bool isIndex, std::uint64_t step);
    std::uint32_t memberChild(std::uint32_t node, NodeId object, std::uint32_t position);
    std::uint32_t indexChild(std::uint32_t node, std::uint32_t index);
    std::uint32_t columnOf(std::uint32_t level, std::uint32_t node);
    std::uint32_t extend(std::uint32_t signature, std::uint32_t column);
    void leaf(std::uint32_t level, std::uint32_t node, NodeId value, std::uint32_t& signature);
    std::uint32_t addItem(std::uint32_t level, std::uint32_t parent, std::uint32_t index, NodeId value);
    void removeLastItem(std::uint32_t level);
    NodeId follow(std::uint32_t level, NodeId value) const;
    void walkRows();
    void finishSignatures();
    void labelColumns();

    FlatModel& m_model;
    const DocumentStore& m_store;
    std::vector<std::vector<KeyId>> m_rels;
    std::vector<std::uint32_t> m_prefixLen;
    std::vector<PathNode> m_paths;
    std::unordered_map<std::uint64_t, std::uint32_t> m_pathEdges; // (node << 33 | isIndex << 32 | step)
    std::unordered_map<std::uint64_t, std::uint32_t> m_columnOf;  // (level << 32 | node) -> column
    std::vector<Signature> m_signatures;
    std::unordered_map<std::uint64_t, std::uint32_t> m_signatureEdges;
    struct Open {
        NodeId container;
        std::uint32_t node;
        std::int64_t matched; // keys of the level's chain rel matched so far; -1 off it
        std::uint32_t next;
    };
    std::vector<Open> m_leafStack;
};

// Gives the id of the path one step below node, creating it on first use; the map key packs the
// parent above bit 33, the step kind in bit 32 and the step in the low bits.
std::uint32_t FlatModelBuilder::edge(std::uint32_t node, bool isIndex, std::uint64_t step)
{
    std::uint64_t code = std::uint64_t(node) << 33 | std::uint64_t(isIndex) << 32 | step;
    auto [it, added] = m_pathEdges.try_emplace(code, std::uint32_t(m_paths.size()));
    if (added) m_paths.emplace_back(node, isIndex, step);
    return it->second;
}

std::uint32_t FlatModelBuilder::memberChild(std::uint32_t node, NodeId object, std::uint32_t position)
{
    ShapeId shape = m_store.shape(object);
    // Without a shape, every call looks up the key in the map.
    if (shape == kNoShape) return edge(node, false, m_store.keyId(m_store.child(object, position)));
    if (m_paths[node].memberShape != shape) {
        // Objects of one shape have their keys at the same places: look the keys up once.
        std::size_t n = m_store.size(object);
        std::vector<std::uint32_t> children(n);
        for (std::size_t i = 0; i < n; ++i) children[i] = edge(node, false, m_store.keyId(m_store.child(object, i)));
        m_paths[node].memberChildren = std::move(children);
        m_paths[node].memberShape = shape;
    }
    return m_paths[node].memberChildren[position];
}

std::uint32_t FlatModelBuilder::indexChild(std::uint32_t node, std::uint32_t index)
{
    // A stored 0 means unknown; 0 is the empty path and is never anyone's child, so it cannot be a
    // real entry.
    if (index < m_paths[node].indexChildren.size() && m_paths[node].indexChildren[index] != 0)
        return m_paths[node].indexChildren[index];
    std::uint32_t child = edge(node, true, index);
    auto& children = m_paths[node].indexChildren;
    if (children.size() <= index) children.resize(index + 1, 0);
    children[index] = child;
    return child;
}

std::uint32_t FlatModelBuilder::columnOf(std::uint32_t level, std::uint32_t node)
{
    // This one-entry cache per path lets the same path at the same level, as in consecutive items,
    // skip the map.
    if (m_paths[node].columnLevel == level) return m_paths[node].column;
    auto [it, added] = m_columnOf.try_emplace(std::uint64_t(level) << 32 | node, std::uint32_t(m_model.m_columns.size()));
    if (added) {
        FlatModel::Column column;
        for (std::uint32_t n = node; n != 0; n = m_paths[n].parent) {
            const PathNode& p = m_paths[n];
            column.rel.push_back(p.isIndex ? PathSegment::ofIndex(p.step)
                                           : PathSegment::ofKey(std::string(m_store.keys().text(KeyId(p.step)))));
        }
        std::reverse(column.rel.begin(), column.rel.end());
        // The level leads the id, so one relative path at two levels gives two columns. Example:
        // rel id at level 1 has the id path [1, "id"].
        Path idPath{PathSegment::ofIndex(level)};
        idPath.insert(idPath.end(), column.rel.begin(), column.rel.end());
        column.id = pathKey(idPath);
        column.level = level;
        // prefixLen is how many segments of a row path lead to this level's item; cellPath cuts
        // the row path at that length.
        column.prefixLen = m_prefixLen[level];
        m_model.m_columns.push_back(std::move(column));
    }
    m_paths[node].columnLevel = level;
    m_paths[node].column = it->second;
    return it->second;
}

std::uint32_t FlatModelBuilder::extend(std::uint32_t signature, std::uint32_t column)
{
    // Consecutive items of one shape take the same steps, so the last step taken from each node is
    // remembered to skip the map.
    if (m_signatures[signature].lastColumn == column) return m_signatures[signature].lastNext;
    auto [it, added] = m_signatureEdges.try_emplace(std::uint64_t(signature) << 32 | column, std::uint32_t(m_signatures.size()));
    // depth counts the columns in the sequence, so depth − 1 is the position of that column's cell
    // among the item's cells.
    if (added) m_signatures.push_back({signature, column, m_signatures[signature].depth + 1});
    m_signatures[signature].lastColumn = column;
    m_signatures[signature].lastNext = it->second;
    return it->second;
}

void FlatModelBuilder::leaf(std::uint32_t level, std::uint32_t node, NodeId value, std::uint32_t& signature)
{
    // The cell is appended to m_cells, at offset depth − 1 of the new signature from the item's
    // cellsBegin; finishSignatures relies on this.
    signature = extend(signature, columnOf(level, node));
    m_model.m_cells.push_back(value);
}

std::uint32_t FlatModelBuilder::addItem(std::uint32_t level, std::uint32_t parent, std::uint32_t index, NodeId value)
{
    // The signature starts at 0, the empty sequence, and cellsBegin marks where this item's cells
    // start.
    FlatModel::Item item{parent, index, 0, std::uint32_t(m_model.m_cells.size())};
    bool onChain = level < m_rels.size();
    // The chain's part of the item becomes the next level's rows, not columns.
    std::int64_t skipAt = onChain ? std::int64_t(m_rels[level].size()) : -2;
    if (skipAt != 0) {
        // A scalar item is its own single cell at the empty path, which labelColumns names
        // "value".
        if (!isContainer(m_store.kind(value))) {
            leaf(level, 0, value, item.signature);
        } else {
            m_leafStack.clear();
            m_leafStack.push_back({value, 0, onChain ? 0 : -1, 0});
            while (!m_leafStack.empty()) {
                Open& top = m_leafStack.back();
                if (top.next == m_store.size(top.container)) {
                    m_leafStack.pop_back();
                    continue;
                }
                std::uint32_t position = top.next++;
                NodeId child = m_store.child(top.container, position);
                bool inObject = m_store.kind(top.container) == ValueKind::Object;
                std::int64_t matched = -1;
                // matched counts the chain keys followed so far. Only an object member whose key
                // is the next chain key advances it; anything else gives −1, and its subtree
                // becomes ordinary columns. Example: with rel ["data","rows"], the item
                // {"id":1,"data":{"rows":[…],"n":2}} gives columns id and data.n, and data.rows is
                // skipped.
                if (inObject && top.matched >= 0 && top.matched < skipAt
                    && m_store.keyId(child) == m_rels[level][std::size_t(top.matched)])
                    matched = top.matched + 1;
                std::uint32_t parentNode = top.node;
                // The chain's array is left to walkRows, which makes its elements the next level's
                // items.
                if (matched == skipAt) continue;
                std::uint32_t node = inObject ? memberChild(parentNode, top.container, position) : indexChild(parentNode, position);
                // Containers are entered only when non-empty, so an empty object or array adds
                // neither a cell nor a column.
                if (!isContainer(m_store.kind(child))) leaf(level, node, child, item.signature);
                else if (m_store.size(child) > 0) m_leafStack.push_back({child, node, matched, 0}); // `top` dies here
            }
        }
    }
    m_model.m_items[level].push_back(item);
    return std::uint32_t(m_model.m_items[level].size() - 1);
}

void FlatModelBuilder::removeLastItem(std::uint32_t level)
{
    // Only the item's cells are dropped; the paths, columns and signatures it created stay, so a
    // column can end up with no cell in any row.
    m_model.m_cells.resizeDown(m_model.m_items[level].back().cellsBegin);
    m_model.m_items[level].pop_back();
}

NodeId FlatModelBuilder::follow(std::uint32_t level, NodeId value) const
{
    for (KeyId key : m_rels[level]) {
        std::optional<NodeId> member = m_store.member(value, key); // nothing for a non-object
        // A missing key, or a non-object on the way, gives kNoCell; so does anything but a
        // non-empty array at the end, and the caller then drops the item.
        if (!member) return FlatModel::kNoCell;
        value = *member;
    }
    return m_store.kind(value) == ValueKind::Array && m_store.size(value) > 0 ? value : FlatModel::kNoCell;
}

void FlatModelBuilder::walkRows()
{
    // last is the row level; with an empty chain, the root item is the only item and the single
    // row.
    std::uint32_t last = std::uint32_t(m_rels.size());
    addItem(0, kNone, 0, m_store.root());
    if (last == 0) return;
    struct Level {
        std::uint32_t item;
        std::uint32_t level;
        NodeId array;
        std::uint32_t next;
        std::uint32_t count;
        std::size_t rowsBefore;
    };
    std::vector<Level> stack;
    auto descend = [&](std::uint32_t level, std::uint32_t item, NodeId value) {
        NodeId array = follow(level, value);
        if (array == FlatModel::kNoCell) {
            ++m_model.m_droppedEmpty;
            removeLastItem(level); // it yields no row; the columns it made stay
            return;
        }
        // rowsBefore records the row count before this array, so the pop can tell whether the item
        // gained any rows.
        stack.push_back({item, level, array, 0, std::uint32_t(m_store.size(array)), m_model.m_items[last].size()});
    };
    descend(0, 0, m_store.root());
    while (!stack.empty()) {
        Level& top = stack.back();
        // Example: when every element of an item's array is itself dropped for an empty array, the
        // row count is unchanged, so the item is removed as well. Such removals do not add to
        // m_droppedEmpty.
        if (top.next == top.count) {
            // An item none of whose descendants became a row is the last of its level.
            if (m_model.m_items[last].size() == top.rowsBefore) removeLastItem(top.level);
            stack.pop_back();
            continue;
        }
        std::uint32_t index = top.next++, level = top.level + 1, parent = top.item;
        NodeId value = m_store.child(top.array, index);
        std::uint32_t item = addItem(level, parent, index, value);
        // Items are added depth first, so each level's items and the rows follow document order,
        // and a parent's children are contiguous.
        if (level < last) descend(level, item, value); // may push: `top` dies here
    }
}

void FlatModelBuilder::finishSignatures()
{
    // Each signature is expanded once, however many items share it.
    std::vector<bool> done(m_signatures.size(), false);
    m_model.m_signatureRange.assign(m_signatures.size(), {0, 0});
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (const auto& level : m_model.m_items) {
        for (const FlatModel::Item& item : level) {
            if (done[item.signature]) continue;
            done[item.signature] = true;
            pairs.clear();
            for (std::uint32_t s = item.signature; s != 0; s = m_signatures[s].parent)
                pairs.emplace_back(m_signatures[s].column, m_signatures[s].depth - 1);
            // Sorting by column lets cellNode find a column by binary search.
            std::sort(pairs.begin(), pairs.end());
            m_model.m_signatureRange[item.signature] = {std::uint32_t(m_model.m_lookupPairs.size()), std::uint32_t(pairs.size())};
            m_model.m_lookupPairs.insert(m_model.m_lookupPairs.end(), pairs.begin(), pairs.end());
        }
    }
}

void FlatModelBuilder::labelColumns()
{
    std::vector<FlatModel::Column>& columns = m_model.m_columns;
    std::vector<std::string> names;
    std::unordered_map<std::string, std::size_t> uses;
    for (const FlatModel::Column& c : columns) {
        // Example: with rels ["data"] and ["rows"], an id at level 1 and an id at level 2 become
        // "data[].id" and "data[].rows[].id"; a name used once stays bare.
        names.push_back(c.rel.empty() ? std::string("value") : displayPath(c.rel));
        ++uses[names.back()];
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (uses[names[i]] == 1) {
            columns[i].label = std::move(names[i]);
            continue;
        }
        std::string prefix = columns[i].level == 0 ? std::string("$") : chainTextOf(m_model.m_chain, columns[i].level);
        columns[i].label = prefix + "." + names[i];
    }
}

void FlatModelBuilder::build()
{
    if (m_store.valueCount() == 0) return;
    FlatChainChoice choice = chooseFlatChain(m_store);
    m_rels = std::move(choice.rels);
    // prefixLen[k] is the number of segments from the root to an item at level k: each link adds
    // its keys and one index. Example: rels ["data"] and ["rows"] give 0, 2 and 4.
    m_prefixLen.assign(m_rels.size() + 1, 0);
    for (std::size_t k = 0; k < m_rels.size(); ++k) {
        FlatModel::Link link;
        for (KeyId key : m_rels[k]) link.rel.emplace_back(m_store.keys().text(key));
        m_model.m_chain.push_back(std::move(link));
        m_prefixLen[k + 1] = m_prefixLen[k] + std::uint32_t(m_rels[k].size()) + 1;
    }
    m_model.m_items.resize(m_rels.size() + 1);
    m_model.m_items[0].reserve(1);
    // The reserves use chooseFlatChain's item count per level.
    for (std::size_t k = 0; k < choice.levelItems.size(); ++k) m_model.m_items[k + 1].reserve(choice.levelItems[k]);
    m_model.m_cells.reserveFixed(m_store.valueCount());
    // Path 0 and signature 0, the empty path and the empty sequence, are where every walk starts,
    // so they must exist before walkRows.
    m_paths.emplace_back(0, false, 0);
    m_signatures.push_back({0, kNone, 0});
    walkRows();
    finishSignatures();
    labelColumns();
}

FlatModel::FlatModel(const DocumentStore& store) : m_store(store)
{
    FlatModelBuilder(*this).build();
}

std::uint32_t FlatModel::itemAt(std::size_t row, std::uint32_t level) const
{
    std::uint32_t index = std::uint32_t(row);
    // Parent links climb one level per step from the row level; level 0 holds only the root item,
    // at index 0.
    for (std::size_t k = m_items.size() - 1; k > level; --k) index = m_items[k][index].parent;
    return index;
}

NodeId FlatModel::cellNode(std::size_t row, std::size_t column) const
{
    std::uint32_t level = m_columns[column].level;
    const Item& item = m_items[level][itemAt(row, level)];
    auto [first, count] = m_signatureRange[item.signature];
    auto begin = m_lookupPairs.begin() + first, end = begin + count;
    // The pairs in the range are sorted by column; a column the item has no value for gives
    // kNoCell, which cell turns into absent.
    auto it = std::lower_bound(begin, end, std::uint32_t(column), [](const auto& pair, std::uint32_t c) { return pair.first < c; });
    if (it == end || it->first != column) return kNoCell;
    // The pair's second value is the cell's offset within the item's cells.
    return m_cells[item.cellsBegin + it->second];
}

TableCell FlatModel::cell(std::size_t row, std::size_t column) const
{
    NodeId node = cellNode(row, column);
    return node == kNoCell ? TableCell::absent() : TableCell::ofNode(node);
}

Path FlatModel::rowPath(std::size_t row) const
{
    std::vector<std::uint32_t> indices(m_items.size(), 0); // per level, the item's index in its parent's array
    std::uint32_t item = std::uint32_t(row);
    for (std::size_t k = m_items.size() - 1; k > 0; --k) {
        indices[k] = m_items[k][item].index;
        item = m_items[k][item].parent;
    }
    Path path;
    for (std::size_t k = 0; k < m_chain.size(); ++k) {
        for (const std::string& key : m_chain[k].rel) path.push_back(PathSegment::ofKey(key));
        // Example: for rels ["data"] and ["rows"], a row that is element 5 of the rows of data
        // element 3 gets the segments data, 3, rows, 5.
        path.push_back(PathSegment::ofIndex(indices[k + 1]));
    }
    return path;
}

Path FlatModel::cellPath(std::size_t row, std::size_t column) const
{
    const Column& c = m_columns[column];
    Path path = rowPath(row);
    // Cutting at prefixLen keeps the path to the item at the column's level, and the column's rel
    // is appended to it. Example: rel ["id"] at level 1 gives data, 3, id.
    path.resize(c.prefixLen);
    path.insert(path.end(), c.rel.begin(), c.rel.end());
    return path;
}

std::string FlatModel::chainText() const
{
    return chainTextOf(m_chain, m_chain.size());
}

std::string FlatModel::bandText(std::size_t count, const TextLocale& locale) const
{
    std::string text = chainText() + " \u2014 " + locale.groupDigits(count) + " rows";
    if (m_droppedEmpty != 0)
        text += " \u00B7 " + locale.groupDigits(m_droppedEmpty) + " parents had no items \u2014 not shown";
    return text;
}

Path FlatModel::chainPath() const
{
    Path path;
    for (const Link& link : m_chain)
        for (const std::string& key : link.rel) path.push_back(PathSegment::ofKey(key));
    return path;
}

std::size_t FlatModel::memoryBytes() const
{
    // Cells are counted by size and the other tables by capacity; the maps used only while
    // building are not counted.
    std::size_t bytes = m_cells.size() * sizeof(NodeId) + m_lookupPairs.capacity() * sizeof(m_lookupPairs[0])
        + m_signatureRange.capacity() * sizeof(m_signatureRange[0]);
    for (const auto& level : m_items) bytes += level.capacity() * sizeof(Item);
    for (const Column& c : m_columns) bytes += sizeof(Column) + c.id.capacity() + c.label.capacity();
    return bytes;
}

} // namespace zendrel
