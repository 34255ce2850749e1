/*
 * Walks a document depth first in document order and reduces every value, up to kFactsMaxValues,
 * to facts kept per field path: the kinds seen, the depth where the path was first met, and array
 * counts and lengths. FactsWalk does the walking in pauses of kFactsPauseInterval values, so it
 * can stop between calls; result() folds its per-path facts into a FactsInventory. FactsRun owns
 * the walk together with the document it reads and spreads the walk over slices bounded by a
 * deadline. When the walk finishes, FactsRun keeps the inventory and drops both the walk and the
 * document. factsText turns an inventory into the lines shown to the user.
 */
#include "ai/facts_inventory.h"

#include "ai/document_skeleton.h"
#include "ai/field_paths.h"
#include "tables/row_sort.h"

#include <algorithm>

namespace zendrel::ai {

namespace {

// Limits on what factsText prints: the number of collection lines, and the number of top-level
// keys named on the root line.
constexpr std::size_t kCollectionLines = 12;
constexpr std::size_t kKeysShown = 8;

// What the walk learns about one field path, stored by path id. minLength and maxLength mean
// something only once arrays is above zero.
struct PathFacts {
    std::uint8_t types = 0; // one bit per ValueKind
    std::size_t depth = 0;  // of the first meeting
    std::uint64_t arrays = 0;
    std::uint64_t minLength = 0;
    std::uint64_t maxLength = 0;
};

// This is the bit for a kind in PathFacts::types; result() reads the kinds back by shifting out
// the same positions.
std::uint8_t bitOf(ValueKind kind)
{
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind));
}

} // namespace

// Depth first in document order with an explicit stack of containers: visiting the next child
// of the top container is the pop of the stack the inventory is defined by.
class FactsWalk {
public:
    FactsWalk(const DocumentStore& store, NodeId root)
        : m_store(store), m_root(root), m_paths(kFactsMaxPaths, kFactsPathBytes)
    {
    }

    // Visits at most kFactsPauseInterval values from where the last call stopped: the root first,
    // then the children that nextChild hands out. The value that would go past kFactsMaxValues is
    // not visited. Instead, the count is held at the limit and the inventory is marked incomplete.
    bool advance()
    {
        std::size_t pauseAt = m_visited + kFactsPauseInterval;
        while (!m_finished && m_visited < pauseAt) {
            NodeId node;
            FieldPathId path;
            std::size_t depth;
            if (m_pending) {
                m_pending = false;
                node = m_root;
                path = FieldPathTable::kRoot;
                depth = 0;
            } else if (!nextChild(node, path, depth)) {
                m_finished = true;
                break;
            }
            if (++m_visited > kFactsMaxValues) {
                m_visited = kFactsMaxValues;
                m_complete = false;
                m_finished = true;
                break;
            }
            visit(node, path, depth);
        }
        return m_finished;
    }

    bool finished() const { return m_finished; }
    std::size_t visited() const { return m_visited; }
    FactsInventory result() const;

private:
    struct Frame {
        NodeId container;
        std::uint32_t next;
        std::uint32_t end;
        FieldPathId path;          // the container's own path
        FieldPathId elementPath;   // arrays: their elements' path, found at the first element
        std::size_t depth;         // of the container
        bool isArray;
    };

    // Drops exhausted frames until one still has a child; returns false once the stack is empty.
    // All elements of one array share a path, so it is looked up once, when next has just become
    // 1, and reused for the rest.
    bool nextChild(NodeId& node, FieldPathId& path, std::size_t& depth)
    {
        while (!m_frames.empty()) {
            Frame& frame = m_frames.back();
            if (frame.next == frame.end) {
                m_frames.pop_back();
                continue;
            }
            node = m_store.child(frame.container, frame.next++);
            depth = frame.depth + 1;
            if (frame.isArray) {
                if (frame.next == 1)
                    frame.elementPath = m_paths.elementPath(frame.path);
                path = frame.elementPath;
            } else {
                path = m_paths.memberPath(frame.path, m_store, node);
            }
            return true;
        }
        return false;
    }

    void visit(NodeId node, FieldPathId path, std::size_t depth)
    {
        if (path == FieldPathTable::kRefused) {
            m_complete = false; // a new path past the limits: skipped with everything below it
            return;
        }
        // An id equal to the count of facts is met for the first time. Ids are given in first-met
        // order from the root's 0, and each new one is visited right after it is made.
        if (path == m_facts.size())
            m_facts.push_back(PathFacts{0, depth, 0, 0, 0});
        PathFacts& facts = m_facts[path];
        ValueKind kind = m_store.kind(node);
        facts.types |= bitOf(kind);
        std::size_t size = m_store.size(node);
        if (kind == ValueKind::Array) {
            // The first array at a path sets both bounds and later ones widen them; for example,
            // lengths 3, 1 and 7 give 1 to 7 over 3 arrays.
            facts.minLength = facts.arrays == 0 ? size : std::min<std::uint64_t>(facts.minLength, size);
            facts.maxLength = facts.arrays == 0 ? size : std::max<std::uint64_t>(facts.maxLength, size);
            ++facts.arrays;
        }
        // Empty containers get no frame, so no frame starts with next equal to end. elementPath
        // stays kRefused until the first element sets it.
        if (isContainer(kind) && size > 0)
            m_frames.push_back({node, 0, static_cast<std::uint32_t>(size), path, FieldPathTable::kRefused, depth,
                                kind == ValueKind::Array});
    }

    const DocumentStore& m_store;
    NodeId m_root;
    FieldPathTable m_paths;
    std::vector<PathFacts> m_facts; // by path id, so in first-met order
    std::vector<Frame> m_frames;
    std::size_t m_visited = 0;
    bool m_pending = true; // the root, not yet visited
    bool m_finished = false;
    bool m_complete = true;
};

// Reads the facts in id order, so collections keep first-met order. Because the depth comparison
// is strict, the deepest path is the first one met at the greatest depth.
FactsInventory FactsWalk::result() const
{
    FactsInventory out;
    out.rootKind = m_store.kind(m_root);
    out.complete = m_complete;
    if (out.rootKind == ValueKind::Object) {
        // Only the first kFactsTopLevelKeys keys are kept, so the count of keys that rootLine
        // leaves out is taken from these alone.
        std::size_t keys = std::min(m_store.size(m_root), kFactsTopLevelKeys);
        for (std::size_t i = 0; i < keys; ++i)
            out.topLevelKeys.emplace_back(m_store.key(m_store.child(m_root, i)));
    }
    for (std::size_t id = 0; id < m_facts.size(); ++id) {
        const PathFacts& facts = m_facts[id];
        const std::string& path = m_paths.text(static_cast<FieldPathId>(id));
        // The root itself counts here when it is an array; its path text is empty.
        if (facts.arrays > 0)
            out.collections.push_back({path, facts.arrays, facts.minLength, facts.maxLength});
        if (id == FieldPathTable::kRoot)
            continue;
        ++out.fieldCount;
        if (facts.depth > out.maxDepth) {
            out.maxDepth = facts.depth;
            out.deepestPath = path;
        }
        // Counts paths, not values: a path seen both as a number and as a string adds one to each
        // tally.
        for (std::size_t kind = 0; kind < out.typeTally.size(); ++kind)
            out.typeTally[kind] += (facts.types >> kind) & 1u;
        if (facts.types & bitOf(ValueKind::Number))
            out.numericPaths.push_back(path);
    }
    std::sort(out.numericPaths.begin(), out.numericPaths.end(),
              [](const std::string& a, const std::string& b) { return compareUtf16(a, b) < 0; });
    return out;
}

// m_document is declared before m_walk, so it has already been moved in when the walk takes a
// reference to it.
FactsRun::FactsRun(StableDocument document)
    : m_document(std::move(document)), m_walk(std::make_unique<FactsWalk>(*m_document, m_document->root())),
      m_total(std::min<std::uint64_t>(m_document->valueCount(), kFactsMaxValues))
{
}

FactsRun::~FactsRun() = default;

bool FactsRun::advance()
{
    if (m_result)
        return true;
    if (!m_walk->advance())
        return false;
    // Finished: keep the inventory and let the document go, so edits stop being kept aside.
    m_result = m_walk->result();
    m_visited = m_walk->visited();
    // The walk refers to the document's store, so it is destroyed before the document is released.
    m_walk.reset();
    m_document = {};
    return true;
}

// Runs at least one pause interval even when deadline has already passed. The clock is checked
// only between intervals, so a call can run past deadline by up to one interval of work.
bool FactsRun::step(RunClock::time_point deadline)
{
    while (!advance()) {
        if (RunClock::now() >= deadline)
            return false;
    }
    return true;
}

RunProgress FactsRun::progress() const
{
    // The walk starts at the root, so it visits every value up to the limit.
    return {visitedValues(), m_total};
}

bool FactsRun::finished() const
{
    return m_result.has_value();
}

std::size_t FactsRun::visitedValues() const
{
    // Once finished, the walk is gone and the count saved when it finished answers instead.
    return m_walk ? m_walk->visited() : m_visited;
}

// Runs the same walk with no pauses or deadline, over a store the caller keeps alive throughout.
FactsInventory factsOf(const DocumentStore& store, NodeId root)
{
    FactsWalk walk(store, root);
    while (!walk.advance()) {
    }
    return walk.result();
}

namespace {

// Joins the first count items with commas; count must not exceed items.size().
std::string joined(const std::vector<std::string>& items, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text.append(", ");
        text.append(items[i]);
    }
    return text;
}

// For example, 11 kept keys give the first 8 names followed by a marker carrying +3.
std::string rootLine(const FactsInventory& facts)
{
    std::string line = "root: " + std::string(typeName(facts.rootKind));
    if (facts.topLevelKeys.empty())
        return line;
    std::size_t shown = std::min(facts.topLevelKeys.size(), kKeysShown);
    line += " (keys: " + joined(facts.topLevelKeys, shown);
    if (facts.topLevelKeys.size() > kKeysShown)
        line += ", \xe2\x80\xa6 (+" + std::to_string(facts.topLevelKeys.size() - kKeysShown) + ")";
    return line + ")";
}

// A path met in a single array shows that array's length alone; otherwise the line shows the
// number of arrays and the range of their lengths.
std::string collectionLine(const FactsCollection& collection)
{
    std::string line = collection.path.empty() ? "(root array)" : collection.path;
    if (collection.count == 1)
        return line + " \xe2\x80\x94 " + std::to_string(collection.maxLength) + " items";
    return line + " \xe2\x80\x94 " + std::to_string(collection.count) + " arrays, " + std::to_string(collection.minLength)
        + "\xe2\x80\x93" + std::to_string(collection.maxLength) + " items each";
}

// Every numeric path is listed, with no cap. When the walk completed and no path is numeric, the
// line names which of string, boolean and null occur among field paths.
std::string numericLine(const FactsInventory& facts)
{
    std::size_t n = facts.numericPaths.size();
    std::string paths = joined(facts.numericPaths, n);
    if (!facts.complete) {
        if (n > 0)
            return "numeric fields found so far: " + std::to_string(n)
                + " (scan stopped early on a large document \xe2\x80\x94 inventory may be incomplete): " + paths;
        return "numeric fields: none found before the scan stopped early (inventory may be incomplete)";
    }
    if (n == 1)
        return "numeric fields: only 1 \xe2\x80\x94 " + paths;
    if (n > 1)
        return "numeric fields: " + std::to_string(n) + " \xe2\x80\x94 " + paths;
    std::vector<std::string> others;
    for (ValueKind kind : {ValueKind::String, ValueKind::Boolean, ValueKind::Null})
        if (facts.typeTally[static_cast<std::size_t>(kind)] > 0)
            others.emplace_back(typeName(kind));
    std::string line = "numeric fields: none";
    if (!others.empty())
        line += " (other scalar fields: " + joined(others, others.size()) + ")";
    return line;
}

} // namespace

// The root line always comes first; the collection, fields and numeric lines follow only when
// there is something for them to report.
std::string factsText(const FactsInventory& facts)
{
    std::string text = rootLine(facts);
    for (std::size_t i = 0; i < std::min(facts.collections.size(), kCollectionLines); ++i)
        text += "\n" + collectionLine(facts.collections[i]);
    if (facts.fieldCount > 0) {
        text += "\nfields: " + std::to_string(facts.fieldCount) + " distinct paths, up to "
            + std::to_string(facts.maxDepth) + " levels deep";
        if (!facts.deepestPath.empty())
            text += " (deepest: " + facts.deepestPath + ")";
    }
    // A document without any field path (a scalar, an empty container) says nothing more.
    if (facts.fieldCount > 0 || !facts.complete)
        text += "\n" + numericLine(facts);
    if (!facts.complete)
        text += "\n(Note: the document is very large; some deep or rare fields may not be reflected above. "
                "Array lengths remain exact.)";
    return text;
}

} // namespace zendrel::ai
