#pragma once
// What a structural query run and a text search run share: a resumable walk over a Document
// store that ends with a match set. The store must not change between the steps of one run;
// dropping a run at any pause cancels it.

#include "core/document_store.h"
#include "core/resumable_run.h"
#include "find/match_set.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zendrel {

// A run pauses each time its count of work items reaches a multiple of this.
inline constexpr std::size_t kPauseInterval = 4000;

class FindRun : public ResumableRun {
public:
    explicit FindRun(const DocumentStore& store) : m_store(store), m_builder(store.root()) {}
    FindRun(const FindRun&) = delete;
    FindRun& operator=(const FindRun&) = delete;

    // Works from pause point to pause point until the run has finished or `deadline` has passed.
    bool step(RunClock::time_point deadline) override;
    // Works until the next pause point, or until `budget` work items (at least one) are handled;
    // true once the run has finished. Each work item is counted once, so where the pauses fall
    // never changes the result.
    virtual bool advance(std::size_t budget = kPauseInterval) = 0;
    // Works until the run finishes.
    MatchSetPtr runToEnd();

    bool done() const override { return m_result != nullptr; }
    // Work items so far; a search expects one per value, a query cannot tell.
    RunProgress progress() const override { return {m_count, m_expected}; }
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
    // run has then finished with overflow). A node already matched is dropped. A new match is
    // then hung on the tree of matches by hangMatch.
    bool accept(NodeId node);
    // Links the last match to its parent, the parent to its own and so on, read from the frames
    // innermost out, as far as the tree is new to it. At most one pause interval of links per
    // step (`linked` counts them): false when the step must pause first, and the next step goes
    // on with it before anything else. The frames below the match stay as they are meanwhile.
    bool hangMatch(std::size_t& linked) { return !m_hanging || climb(linked); }
    void finish(bool overflow) { m_result = m_builder.finish(overflow); m_frames = {}; }

    const DocumentStore& m_store;
    std::vector<Frame> m_frames;
    std::uint64_t m_count = 0;
    std::uint64_t m_nextPausePoint = kPauseInterval;
    std::uint64_t m_expected = 0; // work items a whole run takes, when known
    bool m_rootTaken = false;
    bool m_pending = false;
    NodeId m_pendingNode = 0;
    std::uint32_t m_pendingSegment = 0;

private:
    bool climb(std::size_t& linked);

    MatchSetBuilder m_builder;
    MatchSetPtr m_result;
    bool m_hanging = false;   // the last match is not on the tree yet
    std::size_t m_hangFrame = 0; // frames below this one lead to the value to link next
};

} // namespace zendrel
