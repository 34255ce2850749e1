#pragma once
// What a structural query run and a text search run share: a resumable walk over a Document
// store, in steps of at most one pause interval, that ends with a match set. The store must not
// change between the steps of one run; dropping a run at any pause cancels it.

#include "core/document_store.h"
#include "find/match_set.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zendrel {

// A run pauses each time its count of work items reaches a multiple of this.
inline constexpr std::size_t kPauseInterval = 4000;

class FindRun {
public:
    explicit FindRun(const DocumentStore& store) : m_store(store) {}
    virtual ~FindRun() = default;
    FindRun(const FindRun&) = delete;
    FindRun& operator=(const FindRun&) = delete;

    // Works until the next pause point, or until `budget` work items (at least one) are handled;
    // true once the run has finished. Each work item is counted once, so where the pauses fall
    // never changes the result.
    virtual bool step(std::size_t budget = kPauseInterval) = 0;
    // Steps until the run finishes.
    MatchSetPtr runToEnd();

    bool done() const { return m_result != nullptr; }
    // The match set once done, else null.
    const MatchSetPtr& result() const { return m_result; }
    // Work items counted so far.
    std::uint64_t workItems() const { return m_count; }

protected:
    // A container whose children the walk takes in order; `current` is the position of the
    // child being followed (kNone before the first), which gives the Path of every item above.
    struct Frame {
        static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
        NodeId container = 0;
        NodeId first = 0;           // the first child's NodeId
        std::uint32_t end = 0;      // one past the last position to take
        std::uint32_t next = 0;     // the next position to look at
        std::uint32_t current = kNone;
        std::uint32_t segment = 0;  // query runs: the segment index the children go on with
        std::uint8_t mode = 0;      // query runs: how children are chosen
        bool object = false;
    };

    Frame frameOf(NodeId container) const;
    // Counts a taken item; true when the step must pause before handling it: at a multiple of
    // the pause interval, or when the step has handled its budget. The item is then kept pending
    // and handled first by the next step, without being counted again.
    bool countAndPause(std::size_t handled, std::size_t budget)
    {
        if (++m_count == m_nextPausePoint) {
            m_nextPausePoint += kPauseInterval;
            return true;
        }
        return handled >= budget;
    }
    // Accepts `node`, the item the frames lead to: false when the cap was reached instead (the
    // run has then finished with overflow). A node already matched is dropped.
    bool accept(NodeId node);
    void finish(bool overflow) { m_result = m_builder.finish(overflow); m_frames = {}; }

    const DocumentStore& m_store;
    std::vector<Frame> m_frames;
    std::uint64_t m_count = 0;
    std::uint64_t m_nextPausePoint = kPauseInterval;
    bool m_rootTaken = false;
    bool m_pending = false;
    NodeId m_pendingNode = 0;
    std::uint32_t m_pendingSegment = 0;

private:
    MatchSetBuilder m_builder;
    MatchSetPtr m_result;
    std::vector<NodeId> m_ancestors; // scratch
};

} // namespace zendrel
