#pragma once
// The run a bar has in flight: a search or a query over the active document, driven in slices
// of 15 ms on the event loop so the window keeps painting and taking input between them. At most
// one at a time: starting another or cancelling drops the one in flight, which then reports
// nothing. The run is dropped too when its owner (the tab's page, which goes with the store the
// run reads) is destroyed.

#include "find/find_run.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace zendrel {

class BarRun : public QObject {
public:
    static constexpr std::chrono::milliseconds kSlice{15};

    explicit BarRun(QObject* parent = nullptr);
    ~BarRun() override;

    // Drives `run` to its end, the first slice on the next turn of the event loop; `finished`
    // receives its match set.
    void start(std::unique_ptr<FindRun> run, QObject* owner, std::function<void(MatchSetPtr)> finished);
    void cancel();
    bool running() const { return m_run != nullptr; }

private:
    void slice();

    std::unique_ptr<FindRun> m_run;
    std::function<void(MatchSetPtr)> m_finished;
    QPointer<QObject> m_owner;
    QTimer m_timer;
};

} // namespace zendrel
