#pragma once
// Drives a resumable run (a query, a search, the facts inventory, ...) on the event loop: a step
// of the slice's length, then a turn of the event loop (paints, input, other timers), then the
// next step, until the run has finished. Cancelling or destroying the driver drops the run at
// the pause it is at and never calls back afterwards.
//
// A run refers to its document's store: give the store's owner (the tab's widget) as `owner`,
// or keep the driver with the tab, so that a closed tab ends its run before the store goes.

#include "core/resumable_run.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

namespace zendrel {

class SliceDriver : public QObject {
public:
    struct Handlers {
        // After every slice that left the run unfinished.
        std::function<void(const RunProgress&)> progress;
        // Once, when the run has finished; the run is destroyed after it returns.
        std::function<void(ResumableRun&)> finished;
    };

    explicit SliceDriver(QObject* parent = nullptr);
    ~SliceDriver() override;
    SliceDriver(const SliceDriver&) = delete;
    SliceDriver& operator=(const SliceDriver&) = delete;

    // Drives `run` to its end in slices of `slice`, the first on the next turn of the event
    // loop. A run being driven already is cancelled first. When `owner` is given and is
    // destroyed before the end, the run is dropped with it, unstepped and without a call.
    void start(std::unique_ptr<ResumableRun> run, std::chrono::milliseconds slice, Handlers handlers,
               QObject* owner = nullptr);
    // The same for a run of a known type, whose end hands over the run itself.
    template <typename Run>
    void start(std::unique_ptr<Run> run, std::chrono::milliseconds slice, std::function<void(Run&)> finished,
               std::function<void(const RunProgress&)> progress = {}, QObject* owner = nullptr)
    {
        Handlers handlers{std::move(progress), [finished = std::move(finished)](ResumableRun& r) {
                              if (finished)
                                  finished(static_cast<Run&>(r));
                          }};
        start(std::unique_ptr<ResumableRun>(std::move(run)), slice, std::move(handlers), owner);
    }

    // Drops the run being driven, if any, at the pause it is at; nothing is called back.
    void cancel();
    bool running() const { return m_run != nullptr; }
    // The run being driven, or null.
    const ResumableRun* run() const { return m_run.get(); }

private:
    void slice();

    std::unique_ptr<ResumableRun> m_run;
    Handlers m_handlers;
    std::chrono::milliseconds m_slice{0};
    bool m_hasOwner = false;
    QPointer<QObject> m_owner;
    QMetaObject::Connection m_ownerGone;
    QTimer m_timer;
};

} // namespace zendrel
