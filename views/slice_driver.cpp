#include "views/slice_driver.h"

namespace zendrel {

SliceDriver::SliceDriver(QObject* parent) : QObject(parent)
{
    // A zero timer fires once the events already queued (input, paints) have been handled.
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &SliceDriver::slice);
}

SliceDriver::~SliceDriver()
{
    cancel();
}

void SliceDriver::start(std::unique_ptr<ResumableRun> run, std::chrono::milliseconds slice, Handlers handlers,
                        QObject* owner)
{
    cancel();
    if (!run)
        return;
    m_run = std::move(run);
    m_handlers = std::move(handlers);
    m_slice = slice;
    m_hasOwner = owner != nullptr;
    m_owner = owner;
    if (owner)
        m_ownerGone = connect(owner, &QObject::destroyed, this, &SliceDriver::cancel);
    m_timer.start();
}

void SliceDriver::cancel()
{
    m_timer.stop();
    disconnect(m_ownerGone);
    m_owner = nullptr;
    m_hasOwner = false;
    // The run first: it may refer to what the handlers hold.
    m_run.reset();
    m_handlers = {};
}

void SliceDriver::slice()
{
    if (!m_run)
        return;
    // The owner's destruction cancels at once; this also covers an owner deleted while its
    // `destroyed` signal could not reach us.
    if (m_hasOwner && !m_owner) {
        cancel();
        return;
    }
    if (!m_run->step(RunClock::now() + m_slice)) {
        m_timer.start();
        // A copy: the handler may cancel, start another run or destroy the driver.
        if (std::function<void(const RunProgress&)> progress = m_handlers.progress)
            progress(m_run->progress());
        return;
    }
    std::unique_ptr<ResumableRun> run = std::move(m_run);
    std::function<void(ResumableRun&)> finished = std::move(m_handlers.finished);
    cancel();
    if (finished)
        finished(*run);
}

} // namespace zendrel
