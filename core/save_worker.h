#pragma once
// One background save: runs spliceEntries on its own thread and hands the reply to a callback.

#include "core/save_splice.h"

#include <functional>
#include <thread>

namespace zendrel {

class SaveWorker {
public:
    using ReplyHandler = std::function<void(SaveReply)>;

    // Starts the splice at once. `onReply` is called exactly once, on the worker's thread (on
    // this one, at once, when no thread can be started); a
    // worker that breaks down replies with workerFailed set and the error "worker error"; one
    // that runs out of memory replies not ok, with outOfMemory set and a message saying so.
    SaveWorker(SaveRequest request, ReplyHandler onReply);
    // Waits for the reply to have been delivered. Never destroy a worker from its own callback.
    ~SaveWorker();
    SaveWorker(const SaveWorker&) = delete;
    SaveWorker& operator=(const SaveWorker&) = delete;

    // Blocks until the reply has been delivered.
    void wait();

    // Runs a save on a worker thread and returns its reply (for callers without an event loop).
    static SaveReply run(SaveRequest request);

private:
    std::thread m_thread;
};

} // namespace zendrel
