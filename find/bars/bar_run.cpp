/*
 * Drives a FindRun from a zero-interval single-shot timer: each slice calls step() until it
 * reports done or the slice time runs out, and restarts the timer while work remains.
 */
#include "find/bars/bar_run.h"

namespace zendrel {

BarRun::BarRun(QObject* parent) : QObject(parent)
{
    // A zero timer fires once the events already queued (input, paints) have been handled.
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &BarRun::slice);
}

BarRun::~BarRun()
{
    cancel();
}

void BarRun::start(std::unique_ptr<FindRun> run, QObject* owner, std::function<void(MatchSetPtr)> finished)
{
    cancel();
    m_run = std::move(run);
    m_finished = std::move(finished);
    m_owner = owner;
    m_timer.start();
}

void BarRun::cancel()
{
    m_timer.stop();
    m_run.reset();
    m_finished = {};
}

void BarRun::slice()
{
    if (!m_run)
        return;
    // An owner destroyed meanwhile drops the run without calling finished.
    if (!m_owner) {
        cancel();
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + kSlice;
    bool done = false;
    // At least one step runs per slice, even when the deadline has already passed.
    while (!(done = m_run->step()) && std::chrono::steady_clock::now() < deadline) {
    }
    if (!done) {
        m_timer.start();
        return;
    }
    const MatchSetPtr result = m_run->result();
    // The callback is moved out and cancel() runs before it is called, so finished can start a new
    // run here without that run being wiped.
    std::function<void(MatchSetPtr)> finished = std::move(m_finished);
    cancel();
    if (finished)
        finished(result);
}

} // namespace zendrel
