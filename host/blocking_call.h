#pragma once
// Runs a blocking host command off the GUI thread and hands its answer back on the GUI thread.

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <utility>

namespace zendrel {

// Runs `work` on `pool`; `done` gets its answer on the GUI thread, unless `context` is gone by
// then (the caller no longer wants it; the work itself always runs to its end).
template <class Work, class Done>
void runBlocking(QThreadPool& pool, QObject* context, Work work, Done done)
{
    QPointer<QObject> receiver(context);
    pool.start([receiver, work = std::move(work), done = std::move(done)]() mutable {
        auto answer = std::make_shared<decltype(work())>(work());
        // Delivered through the application object, which outlives every receiver.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [receiver, answer, done]() mutable {
            if (receiver)
                done(std::move(*answer));
        }, Qt::QueuedConnection);
    });
}

// Calls `done` on the GUI thread at the next turn of the event loop, unless `context` is gone.
template <class Done>
void deliverLater(QObject* context, Done done)
{
    QPointer<QObject> receiver(context);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [receiver, done = std::move(done)]() mutable {
        if (receiver)
            done();
    }, Qt::QueuedConnection);
}

} // namespace zendrel
