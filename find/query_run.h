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

    bool step(std::size_t budget = kPauseInterval) override;

private:
    struct Step;
    struct Segment;
    class NodeBitmap;
    enum class Next { Item, Exhausted, Pause };

    Next next(NodeId& node, std::uint32_t& segment, std::size_t& scanned);
    // Handles one work item; false when the cap ended the run.
    bool handle(NodeId node, std::uint32_t segment);
    void pushSelection(NodeId node, Segment& s, std::uint32_t nextSegment);
    bool predicateHolds(NodeId child, Segment& s, std::size_t& work);
    bool compares(NodeId value, const Segment& s) const;
    std::optional<NodeId> select(NodeId value, Step& step) const;

    std::vector<Segment> m_segments;
    std::vector<std::unique_ptr<NodeBitmap>> m_seen; // per segment after the first `..`, or null
    std::vector<std::pair<NodeId, std::uint32_t>> m_predicateStack; // scratch
};

} // namespace zendrel
