/*
 * Infers a ShapeNode tree describing a document value in two passes. walk visits every node
 * iteratively with an explicit stack, giving each a shape path (path 0 for the value, then one
 * path per parent path and member key or array item step, held in m_steps) and adding the node to
 * that path's PathStats. Limits on nodes, depth and paths with stats mark the result truncated,
 * and only the node limit halts the walk. merge then recurses from path 0, turning each path's
 * stats into an object, array or scalar shape, or a union when several occur, with members marked
 * required and the node nullable from the counts.
 */
#include "analysis/inference/shape_inference.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace zendrel {

namespace {

// Every array element of a path takes this one step, so all items share a single child path.
constexpr std::uint32_t kItemStep = kNoKey; // never the key of a member
constexpr std::int32_t kNoStats = -1;

struct PathStats {
    // Distinct kinds in order of first sight; merge's switch names six kinds, one slot each.
    std::array<ValueKind, 6> types{};
    std::uint8_t typeCount = 0;
    std::uint64_t total = 0;
    // Object values seen at this path, compared with each member's total to decide which members
    // are required.
    std::uint64_t objInstances = 0;
    std::vector<KeyId> childKeys;
    // Cleared by the first fractional or non-finite number; read only when a number was seen.
    bool allInt = true;
    bool sawNumber = false;

    void addKind(ValueKind k)
    {
        for (std::uint8_t i = 0; i < typeCount; ++i)
            if (types[i] == k) return;
        types[typeCount++] = k;
    }
    bool saw(ValueKind k) const
    {
        for (std::uint8_t i = 0; i < typeCount; ++i)
            if (types[i] == k) return true;
        return false;
    }
};

class Inference {
public:
    Inference(const DocumentStore& store, const InferenceLimits& limits) : m_store(store), m_limits(limits)
    {
        m_statsOf.push_back(kNoStats); // path 0: the value itself
    }

    void walk(NodeId value);
    ShapeNode merge(std::uint32_t path) const;
    bool truncated() const { return m_truncated; }

private:
    // Open containers: their children are taken one at a time, in order.
    struct Frame {
        NodeId container;
        std::uint32_t path;      // the container's shape path
        std::uint32_t next = 0;
        std::uint32_t size = 0;
        std::uint32_t depth = 0; // the children's depth
    };

    std::uint32_t step(std::uint32_t path, std::uint32_t stepCode, bool& created);
    std::uint32_t existingStep(std::uint32_t path, std::uint32_t stepCode) const;
    void visit(NodeId value, std::uint32_t path, std::uint32_t depth);

    const DocumentStore& m_store;
    InferenceLimits m_limits;
    std::unordered_map<std::uint64_t, std::uint32_t> m_steps; // (path << 32 | key or item) -> path
    std::vector<std::int32_t> m_statsOf;                      // path -> index into m_stats
    std::vector<PathStats> m_stats;
    std::vector<Frame> m_stack;
    std::size_t m_count = 0;
    bool m_truncated = false;
    bool m_stopped = false;
};

std::uint32_t Inference::step(std::uint32_t path, std::uint32_t stepCode, bool& created)
{
    // Paths are numbered densely in creation order, as the next index of m_statsOf; path 3 with
    // key 7 is looked up under 0x0000000300000007.
    auto [it, inserted] = m_steps.try_emplace(std::uint64_t(path) << 32 | stepCode, std::uint32_t(m_statsOf.size()));
    created = inserted;
    // A new path gets stats only when a value is visited at it, so paths cut off by the limits
    // keep none.
    if (inserted) m_statsOf.push_back(kNoStats);
    return it->second;
}

std::uint32_t Inference::existingStep(std::uint32_t path, std::uint32_t stepCode) const
{
    // at() suffices: visit creates the step for every child before pushing its container.
    return m_steps.at(std::uint64_t(path) << 32 | stepCode);
}

void Inference::walk(NodeId value)
{
    visit(value, 0, 0);
    while (!m_stack.empty() && !m_stopped) {
        Frame& f = m_stack.back();
        if (f.next == f.size) {
            m_stack.pop_back();
            continue;
        }
        NodeId child = m_store.child(f.container, f.next++);
        bool isObject = m_store.kind(f.container) == ValueKind::Object;
        std::uint32_t childPath = existingStep(f.path, isObject ? m_store.keyId(child) : kItemStep);
        visit(child, childPath, f.depth); // may push: `f` is not used after this
    }
}

void Inference::visit(NodeId value, std::uint32_t path, std::uint32_t depth)
{
    // The count includes values that are then skipped by the other limits.
    if (++m_count > m_limits.maxNodes) {
        m_truncated = m_stopped = true;
        return;
    }
    // A value too deep is skipped with its subtree, and the walk goes on with its siblings.
    if (depth > m_limits.maxDepth) {
        m_truncated = true;
        return;
    }
    if (m_statsOf[path] == kNoStats) {
        // Once maxPaths paths have stats, values at any new path are skipped, subtree included.
        if (m_stats.size() >= m_limits.maxPaths) {
            m_truncated = true;
            return;
        }
        m_statsOf[path] = std::int32_t(m_stats.size());
        m_stats.emplace_back();
    }
    PathStats& stats = m_stats[std::size_t(m_statsOf[path])];
    ValueKind kind = m_store.kind(value);
    ++stats.total;
    stats.addKind(kind);
    if (kind == ValueKind::Number) {
        double n = m_store.number(value);
        stats.sawNumber = true;
        // For example 3.0 keeps allInt, while 2.5 or an infinity clears it.
        if (!std::isfinite(n) || std::trunc(n) != n) stats.allInt = false;
        return;
    }
    if (!isContainer(kind)) return;
    std::size_t size = m_store.size(value);
    if (kind == ValueKind::Object) {
        ++stats.objInstances;
        for (std::size_t i = 0; i < size; ++i) {
            KeyId key = m_store.keyId(m_store.child(value, i));
            bool created = false;
            step(path, key, created);
            // `stats` stays valid: only m_statsOf grows here
            if (created) stats.childKeys.push_back(key);
        }
    } else {
        bool created = false;
        step(path, kItemStep, created);
    }
    if (size > 0) m_stack.push_back({value, path, 0, std::uint32_t(size), depth + 1});
}

// The merge follows shape paths, which exist only down to maxDepth: its recursion is bounded.
ShapeNode Inference::merge(std::uint32_t path) const
{
    ShapeNode node;
    if (m_statsOf[path] == kNoStats) return node;
    const PathStats& stats = m_stats[std::size_t(m_statsOf[path])];
    bool sawNull = stats.saw(ValueKind::Null);
    std::vector<ShapeNode> categories;
    bool haveObject = false, haveArray = false, haveScalar = false;
    ShapeNode scalar;
    scalar.kind = ShapeNode::Kind::Scalar;
    std::vector<std::size_t> order; // 0 object, 1 array, 2 scalar, in order of first sight
    // Categories are ordered by the first kind seen of each: object, array, or any scalar kind.
    for (std::uint8_t i = 0; i < stats.typeCount; ++i) {
        switch (stats.types[i]) {
        case ValueKind::Object:
            if (!haveObject) haveObject = true, order.push_back(0);
            break;
        case ValueKind::Array:
            if (!haveArray) haveArray = true, order.push_back(1);
            break;
        case ValueKind::String: scalar.types.push_back("string"); break;
        case ValueKind::Number: scalar.types.push_back(stats.allInt ? "integer" : "number"); break;
        case ValueKind::Boolean: scalar.types.push_back("boolean"); break;
        // Null joins no category; it only makes the node nullable.
        case ValueKind::Null: continue;
        }
        bool isScalarKind = stats.types[i] != ValueKind::Object && stats.types[i] != ValueKind::Array;
        if (isScalarKind && !haveScalar) haveScalar = true, order.push_back(2);
    }
    if (order.empty()) {
        node.kind = ShapeNode::Kind::Scalar;
        node.types = {"null"};
        return node;
    }
    for (std::size_t category : order) {
        if (category == 2) {
            categories.push_back(scalar);
            continue;
        }
        ShapeNode part;
        if (category == 0) {
            part.kind = ShapeNode::Kind::Object;
            for (KeyId key : stats.childKeys) {
                std::uint32_t child = existingStep(path, key);
                std::int32_t childStats = m_statsOf[child];
                part.keys.emplace_back(m_store.keys().text(key));
                // Required only when the member appears as often as objects were seen: 10 objects
                // with the key in 7 makes it optional, and a member without stats is never
                // required.
                part.required.push_back(childStats != kNoStats && m_stats[std::size_t(childStats)].total == stats.objInstances);
                part.children.push_back(merge(child));
            }
        } else {
            part.kind = ShapeNode::Kind::Array;
            auto item = m_steps.find(std::uint64_t(path) << 32 | kItemStep);
            // The item step exists for every array, empty or not, but has stats only once an
            // element was visited, so a path of only empty arrays gets no items.
            if (item != m_steps.end() && m_statsOf[item->second] != kNoStats) {
                part.hasItems = true;
                part.children.push_back(merge(item->second));
            }
        }
        categories.push_back(std::move(part));
    }
    // A single category stands alone; several become a union in order of first sight.
    if (categories.size() == 1) {
        node = std::move(categories.front());
    } else {
        node.kind = ShapeNode::Kind::Union;
        node.children = std::move(categories);
    }
    node.nullable = sawNull;
    return node;
}

} // namespace

InferenceResult inferShape(const DocumentStore& store, NodeId value, const InferenceLimits& limits)
{
    Inference inference(store, limits);
    inference.walk(value);
    InferenceResult result;
    result.root = inference.merge(0);
    result.truncated = inference.truncated();
    return result;
}

} // namespace zendrel
