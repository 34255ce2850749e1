#pragma once
// Evaluation of a parsed structural query over a Document store: one stack of work items (a
// value, its Path, the next segment), selections at a node taken before the descent into its
// children, matches in the order they are accepted, up to the match cap.

#include "find/find_run.h"
#include "find/query_language.h"

#include <memory>
#include <optional>
#include <vector>

namespace zendrel {

class QueryRun : public FindRun {
public:
    // Starts a run of `query` over the whole store; nothing is evaluated before the first step.
    QueryRun(const DocumentStore& store, const ParsedQuery& query);
    ~QueryRun() override;

    bool advance(std::size_t budget = kPauseInterval) override;

private:
    struct Step;
    struct Segment;
    class NodeBitmap;
    enum class Next { Item, Exhausted, Pause };
    enum class Holds { No, Yes, Pending };
    // The children of a container reached by a predicate path's `[*]`, still to be followed from
    // the path's step `step` on.
    struct PredicateFrame {
        NodeId first = 0;
        std::uint32_t next = 0;
        std::uint32_t end = 0;
        std::uint32_t step = 0;
    };

    Next next(NodeId& node, std::uint32_t& segment, std::size_t& scanned);
    // Handles one work item; false when the cap ended the run.
    bool handle(NodeId node, std::uint32_t segment);
    void pushSelection(NodeId node, Segment& s, std::uint32_t nextSegment);
    // Pending when the work it may do in this step ran out first: the test goes on where it
    // stopped when it is asked again about the same child.
    Holds predicateHolds(NodeId child, Segment& s, std::size_t& work);
    // Follows the predicate path from `at` and its step `k` until a `[*]`, whose children it
    // pushes, or the end; true when the value there passes the test.
    bool followPredicate(NodeId at, std::uint32_t k, Segment& s, std::size_t& work);
    bool compares(NodeId value, const Segment& s) const;
    std::optional<NodeId> select(NodeId value, Step& step) const;

    std::vector<Segment> m_segments;
    std::vector<std::unique_ptr<NodeBitmap>> m_seen; // per segment after the first `..`, or null
    std::vector<PredicateFrame> m_predicateFrames;   // of the predicate test under way
    bool m_predicateUnderWay = false;
    NodeId m_predicateChild = 0;
};

} // namespace zendrel
