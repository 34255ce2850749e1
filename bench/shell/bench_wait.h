#pragma once
// Waiting in the benchmarks' windows: the event loop runs until `done` answers true or `ms`
// have passed.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>

namespace zendrel::bench {

// Each round processes events for up to `roundMs`, then sleeps `pauseMs` (0 for a benchmark
// that measures the gaps of the event loop itself). False when the time ran out.
inline bool waitFor(const std::function<bool()>& done, int ms, int roundMs = 20, int pauseMs = 1)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, roundMs);
        if (pauseMs > 0)
            QThread::msleep(static_cast<unsigned long>(pauseMs));
    }
    return true;
}

} // namespace zendrel::bench
