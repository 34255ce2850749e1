/*
 * Runs a parsed structural query over the document store in resumable steps. The constructor
 * compiles each query segment once, turning member names into key ids and filter paths into steps.
 * advance then takes work items, each a node and the index of the next segment to apply, from a
 * stack of child-range frames; handle pushes new frames for `..` descent and for the segment's
 * selection, and a node that has passed every segment is accepted. Filters are tested in
 * predicateHolds, which can stop partway and continue on a later call, so no single step scans
 * without limit.
 */
#include "find/query_run.h"

#include "tables/row_sort.h"

#include <algorithm>
#include <bit>

namespace zendrel {

namespace {

// Children looked at without yielding a work item (scalars passed over by `..`, children a
// filter refuses, the values of predicate paths) also make a pause point once this many, so the
// work between two looks at the clock stays short.
constexpr std::size_t kScanBudget = std::size_t(1) << 14;

// kTake yields every child in the frame's range, kContainers yields only containers (the descent
// of `..`, so scalars count as scanned), and kFilter yields only the children whose predicate
// holds.
enum FrameMode : std::uint8_t { kTake, kContainers, kFilter };

} // namespace

// A member or index step, with the member's place remembered for objects of one shape.
struct QueryRun::Step {
    PredicateStep::Kind kind = PredicateStep::Kind::Wildcard;
    KeyId key = kNoKey; // Member: kNoKey when no object of the store has the key
    double index = 0;
    // The last object shape this step looked up, cached by select; a lookup on an object of
    // another shape replaces it.
    ShapeId shape = kNoShape;
    std::uint32_t place = 0; // the member's position in objects of `shape`, or kLacking
    static constexpr std::uint32_t kLacking = 0xFFFFFFFFu;
};

struct QueryRun::Segment {
    QuerySegment::Kind kind = QuerySegment::Kind::Wildcard;
    bool descend = false;
    bool dedupe = false; // a `..` after an earlier one: the same node can reach it twice
    Step select;         // Member, Index
    std::vector<Step> path; // Filter: the predicate's relative path
    // Chooses between the direct walk in predicateHolds and the resumable search over predicate
    // frames.
    bool pathHasWildcard = false;
    std::optional<CompareOp> op;
    Scalar literal;
};

// One bit per node, in pages taken as they are first written.
class QueryRun::NodeBitmap {
public:
    // A page holds the node count rounded up to a power of two, clamped to 64..2^18 bits. For
    // example, 1000 nodes make one page of 1024 bits; 1,000,000 nodes make pages of 262144 bits,
    // four of them.
    explicit NodeBitmap(std::size_t nodes)
        : m_pageBits(std::clamp<std::size_t>(std::bit_ceil(std::max<std::size_t>(nodes, 1)), 64, std::size_t(1) << 18)),
          m_pages((nodes + m_pageBits - 1) / m_pageBits)
    {
    }
    // Sets the node's bit; true when it was set already.
    bool testAndSet(NodeId node)
    {
        auto& page = m_pages[node / m_pageBits];
        // The array form of make_unique value-initializes, so a new page starts with every bit
        // clear.
        if (!page) page = std::make_unique<std::uint64_t[]>(m_pageBits / 64); // zeroed
        std::size_t bit = node % m_pageBits;
        std::uint64_t& word = page[bit / 64];
        std::uint64_t mask = std::uint64_t(1) << (bit % 64);
        bool was = (word & mask) != 0;
        word |= mask;
        return was;
    }

private:
    std::size_t m_pageBits;
    std::vector<std::unique_ptr<std::uint64_t[]>> m_pages;
};

QueryRun::QueryRun(const DocumentStore& store, const ParsedQuery& query) : FindRun(store)
{
    auto compileStep = [&store](PredicateStep::Kind kind, const std::string& name, double index) {
        Step step;
        step.kind = kind;
        step.index = index;
        // A name no stored object uses becomes kNoKey, so select refuses it before touching the
        // object.
        if (kind == PredicateStep::Kind::Member) step.key = store.keys().find(name).value_or(kNoKey);
        return step;
    };
    bool afterDescend = false;
    for (const QuerySegment& q : query.segments) {
        Segment s;
        s.kind = q.kind;
        s.descend = q.descend;
        // Only a `..` after another can see the same node twice; the first is reached once from
        // the root.
        s.dedupe = q.descend && afterDescend;
        afterDescend = afterDescend || q.descend;
        auto stepKind = [](QuerySegment::Kind k) {
            return k == QuerySegment::Kind::Member ? PredicateStep::Kind::Member
                 : k == QuerySegment::Kind::Index  ? PredicateStep::Kind::Index
                                                   : PredicateStep::Kind::Wildcard;
        };
        // For Wildcard and Filter segments this is a Wildcard step, which pushSelection never
        // passes to select.
        s.select = compileStep(stepKind(q.kind), q.name, q.index);
        for (const PredicateStep& p : q.predicate.path) {
            s.path.push_back(compileStep(p.kind, p.name, p.index));
            s.pathHasWildcard = s.pathHasWildcard || p.kind == PredicateStep::Kind::Wildcard;
        }
        s.op = q.predicate.op;
        s.literal = q.predicate.literal;
        m_segments.push_back(std::move(s));
    }
    // One slot per segment, each null until handle first needs a bitmap for it.
    m_seen.resize(m_segments.size());
}

QueryRun::~QueryRun() = default;

bool QueryRun::advance(std::size_t budget)
{
    if (done()) return true;
    if (m_store.valueCount() == 0) {
        finish(false);
        return true;
    }
    // A budget of zero is treated as one.
    budget = std::max<std::size_t>(budget, 1);
    std::size_t handled = 0, scanned = 0, linked = 0;
    if (!hangMatch(linked)) return false;
    for (;;) {
        NodeId node;
        std::uint32_t segment;
        // An item that was counted before the last pause goes straight to handle without being
        // counted again.
        if (m_pending) {
            m_pending = false;
            node = m_pendingNode;
            segment = m_pendingSegment;
        } else {
            // The root is the first item and starts at segment 0; after that, items come only from
            // the frame stack.
            if (!m_rootTaken) {
                m_rootTaken = true;
                node = m_store.root();
                segment = 0;
            } else {
                Next r = next(node, segment, scanned);
                if (r == Next::Exhausted) {
                    finish(false);
                    return true;
                }
                // The frames keep their positions, so the next call continues with the same child.
                if (r == Next::Pause) return false;
            }
            if (countAndPause(handled, budget)) {
                m_pending = true;
                m_pendingNode = node;
                m_pendingSegment = segment;
                return false;
            }
        }
        ++handled;
        // A false handle means the match cap ended the run; finishing is left to that path.
        if (!handle(node, segment)) return true;
        if (!hangMatch(linked)) return false;
    }
}

QueryRun::Next QueryRun::next(NodeId& node, std::uint32_t& segment, std::size_t& scanned)
{
    while (!m_frames.empty()) {
        Frame& f = m_frames.back();
        while (f.next < f.end) {
            // The position advances before the test, so a taken child is never yielded twice.
            const std::uint32_t pos = f.next++;
            const NodeId child = f.first + pos;
            bool take = f.mode == kTake;
            if (f.mode == kContainers) {
                ++scanned;
                take = m_store.isContainer(child);
            } else if (f.mode == kFilter) {
                const Holds holds = predicateHolds(child, m_segments[f.segment - 1], scanned);
                if (holds == Holds::Pending) {
                    f.next = pos; // the same child is tested on in the next step
                    return Next::Pause;
                }
                take = holds == Holds::Yes;
            }
            if (take) {
                f.current = pos;
                node = child;
                segment = f.segment;
                return Next::Item;
            }
            // Only children that are not taken add to the pause check, because a taken child
            // returns at once.
            if (scanned >= kScanBudget) return Next::Pause;
        }
        // A frame is dropped once its range is used up, so control returns to the enclosing
        // container.
        m_frames.pop_back();
    }
    return Next::Exhausted;
}

bool QueryRun::handle(NodeId node, std::uint32_t segment)
{
    // An index one past the last segment means every segment has applied, so the node is a match.
    if (segment == m_segments.size()) return accept(node);
    Segment& s = m_segments[segment];
    if (s.descend) {
        // A second `..` can be reached from several items above; its work is the same each time.
        if (s.dedupe) {
            if (!m_seen[segment]) m_seen[segment] = std::make_unique<NodeBitmap>(m_store.valueCount());
            if (m_seen[segment]->testAndSet(node)) return true;
        }
        // Pushed first, so it runs after the selections at this node.
        if (m_store.isContainer(node) && m_store.size(node) > 0) {
            Frame f = frameOf(node);
            f.segment = segment;
            f.mode = kContainers;
            m_frames.push_back(f);
        }
    }
    // The children this selects become items at the following segment.
    pushSelection(node, s, segment + 1);
    return true;
}

void QueryRun::pushSelection(NodeId node, Segment& s, std::uint32_t nextSegment)
{
    // Scalars and empty containers have no children to select.
    if (!m_store.isContainer(node) || m_store.size(node) == 0) return;
    Frame f = frameOf(node);
    f.segment = nextSegment;
    f.mode = s.kind == QuerySegment::Kind::Filter ? kFilter : kTake;
    if (s.kind == QuerySegment::Kind::Member || s.kind == QuerySegment::Kind::Index) {
        std::optional<NodeId> child = select(node, s.select);
        if (!child) return;
        // A member or index narrows the frame to the one selected child, the range [pos, pos+1).
        f.next = *child - f.first;
        f.end = f.next + 1;
    }
    m_frames.push_back(f);
}

std::optional<NodeId> QueryRun::select(NodeId value, Step& step) const
{
    if (step.kind == PredicateStep::Kind::Index) {
        if (m_store.kind(value) != ValueKind::Array) return std::nullopt;
        // As doubles: no index, however large, wraps around.
        const double length = static_cast<double>(m_store.size(value));
        // Negative indexes count from the end. On a length of 3, an index of -1 gives 2, while -4
        // gives -1 and 5 gives 5, and both of those are refused.
        const double k = step.index >= 0 ? step.index : length + step.index;
        if (!(k >= 0 && k < length)) return std::nullopt;
        return m_store.child(value, static_cast<std::size_t>(k));
    }
    if (step.key == kNoKey || m_store.kind(value) != ValueKind::Object) return std::nullopt;
    // Objects of one shape hold the member at one place.
    const ShapeId shape = m_store.shape(value);
    // A cache hit skips the member lookup and reads the child at the remembered place.
    if (shape != kNoShape && shape == step.shape) {
        if (step.place == Step::kLacking) return std::nullopt;
        return m_store.child(value, step.place);
    }
    std::optional<NodeId> member = m_store.member(value, step.key);
    if (shape != kNoShape) {
        step.shape = shape;
        // The place is the member's offset from the first child; a member that is the third child
        // gets place 2. A missing member is remembered as kLacking.
        step.place = member ? static_cast<std::uint32_t>(*member - m_store.child(value, 0)) : Step::kLacking;
    }
    return member;
}

QueryRun::Holds QueryRun::predicateHolds(NodeId child, Segment& s, std::size_t& work)
{
    std::vector<Step>& path = s.path;
    // Without a `[*]` the path reaches at most one value, and each step counts one unit of work.
    if (!s.pathHasWildcard) {
        NodeId at = child;
        for (Step& step : path) {
            ++work;
            std::optional<NodeId> next = select(at, step);
            if (!next) return Holds::No;
            at = *next;
        }
        ++work;
        // With no comparison, finding the path is enough.
        return !s.op || compares(at, s) ? Holds::Yes : Holds::No;
    }
    // Every value the path reaches, depth first, a `[*]` at a time; one that passes is enough.
    if (!m_predicateUnderWay || m_predicateChild != child) {
        m_predicateFrames.clear();
        m_predicateUnderWay = true;
        m_predicateChild = child;
        if (followPredicate(child, 0, s, work)) {
            m_predicateUnderWay = false;
            return Holds::Yes;
        }
    }
    while (!m_predicateFrames.empty()) {
        // The check runs before each frame step, and the frames are kept, so the test continues
        // where it stopped.
        if (work >= kScanBudget) return Holds::Pending;
        PredicateFrame& f = m_predicateFrames.back();
        if (f.next == f.end) {
            m_predicateFrames.pop_back();
            continue;
        }
        const NodeId at = f.first + f.next++;
        if (followPredicate(at, f.step, s, work)) {
            // On success the remaining frames are dropped, so the next test starts fresh.
            m_predicateFrames.clear();
            m_predicateUnderWay = false;
            return Holds::Yes;
        }
    }
    m_predicateUnderWay = false;
    return Holds::No;
}

bool QueryRun::followPredicate(NodeId at, std::uint32_t k, Segment& s, std::size_t& work)
{
    std::vector<Step>& path = s.path;
    for (; k < path.size(); ++k) {
        ++work;
        if (path[k].kind == PredicateStep::Kind::Wildcard) {
            // The children continue from step k+1 and are popped later from the predicate stack,
            // the last pushed frame first, so the search runs depth first. A value with no
            // children adds no frame.
            if (const std::size_t n = m_store.size(at))
                m_predicateFrames.push_back({m_store.child(at, 0), 0, static_cast<std::uint32_t>(n), k + 1});
            return false;
        }
        std::optional<NodeId> next = select(at, path[k]);
        if (!next) return false;
        at = *next;
    }
    ++work;
    return !s.op || compares(at, s);
}

bool QueryRun::compares(NodeId value, const Segment& s) const
{
    const ValueKind kind = m_store.kind(value);
    const Scalar& literal = s.literal;
    // A container never satisfies a comparison, whatever the operator.
    if (isContainer(kind)) return false;
    if (*s.op == CompareOp::Equal || *s.op == CompareOp::NotEqual) {
        // Values of different kinds are not comparable: neither equal nor unequal.
        if (kind != literal.kind) return false;
        bool equal = true;
        switch (kind) {
        case ValueKind::String: equal = m_store.string(value) == literal.string; break;
        case ValueKind::Number: equal = m_store.number(value) == literal.number; break;
        case ValueKind::Boolean: equal = m_store.boolean(value) == literal.boolean; break;
        default: break; // null equals null
        }
        // For NotEqual with the value 2 and the literal 3, equal is false, and the result is
        // (false == false), which is true.
        return (*s.op == CompareOp::Equal) == equal;
    }
    int order = 0;
    if (kind == ValueKind::Number && literal.kind == ValueKind::Number) {
        const double x = m_store.number(value);
        order = x < literal.number ? -1 : x > literal.number ? 1 : 0;
    } else if (kind == ValueKind::String && literal.kind == ValueKind::String) {
        // Strings are ordered by compareUtf16.
        order = compareUtf16(m_store.string(value), literal.string);
    } else {
        return false;
    }
    switch (*s.op) {
    case CompareOp::Less: return order < 0;
    case CompareOp::LessEqual: return order <= 0;
    case CompareOp::Greater: return order > 0;
    // Only GreaterEqual is left here, because Equal and NotEqual returned above.
    default: return order >= 0;
    }
}

} // namespace zendrel
