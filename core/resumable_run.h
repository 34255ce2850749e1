#pragma once
// A long walk over a document that works in steps, so whoever drives it can do other work in
// between (the window paints and takes input): queries, searches, the facts inventory. A run
// looks at the clock at its pause points, every few thousand items of work, and holds nothing
// but its own memory: dropping it at any pause cancels it.

#include <chrono>
#include <cstdint>

namespace zendrel {

using RunClock = std::chrono::steady_clock;

// How far a run has come. `total` is the work expected in all (a document's value count, a
// limit), or 0 when the run cannot tell beforehand.
struct RunProgress {
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};

class ResumableRun {
public:
    virtual ~ResumableRun() = default;

    // Works until the run has finished or `deadline` has passed; true once finished. The clock
    // is read at pause points only, so a step goes at least to the first one (a deadline already
    // past makes a step of one pause interval). After the end a step does nothing.
    virtual bool step(RunClock::time_point deadline) = 0;
    virtual bool done() const = 0;
    virtual RunProgress progress() const = 0;
};

} // namespace zendrel
