/*
 * Shared driver of a find run: step and runToEnd call the subclass's advance until it reports the
 * run finished, accept records each new match until the cap ends the run with overflow, and climb
 * links a new match's ancestors, read from the frames, one pause interval of links at a time.
 */
#include "find/find_run.h"

namespace zendrel {

bool FindRun::step(RunClock::time_point deadline)
{
    while (!advance()) {
        // The deadline is checked only between advance calls, so one step can run past it by up to
        // one pause interval of work.
        if (RunClock::now() >= deadline) return false;
    }
    return true;
}

MatchSetPtr FindRun::runToEnd()
{
    while (!advance()) {
    }
    return m_result;
}

FindRun::Frame FindRun::frameOf(NodeId container) const
{
    Frame f;
    f.container = container;
    f.object = m_store.kind(container) == ValueKind::Object;
    f.end = static_cast<std::uint32_t>(m_store.size(container));
    f.first = f.end ? m_store.child(container, 0) : 0;
    return f;
}

bool FindRun::accept(NodeId node)
{
    if (m_builder.contains(node)) return true;
    if (m_builder.size() == kMatchCap) {
        finish(/*overflow=*/true);
        return false;
    }
    m_hanging = m_builder.add(node);
    m_hangFrame = m_frames.size();
    return true;
}

bool FindRun::climb(std::size_t& linked)
{
    // The frames that follow a child lead from the root down to the match.
    while (m_hanging) {
        if (linked >= kPauseInterval) return false;
        ++linked;
        // Frames with no current child are passed over; each frame stopped at holds the next
        // container up from the value just linked.
        do --m_hangFrame;
        while (m_frames[m_hangFrame].current == Frame::kNone);
        m_hanging = m_builder.climb(m_frames[m_hangFrame].container);
    }
    return true;
}

} // namespace zendrel
