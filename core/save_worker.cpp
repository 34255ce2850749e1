#include "core/save_worker.h"

#include <exception>
#include <new>

namespace zendrel {

namespace {

SaveReply safeSplice(const SaveRequest& request)
{
    SaveReply reply;
    try {
        return spliceEntries(request);
    } catch (const std::bad_alloc&) {
        // The caller keeps the journal either way; say why this save could not be made.
        reply.outOfMemory = true;
        reply.error = "Save aborted: not enough memory to build the new text — the journal was kept intact.";
        return reply;
    } catch (const std::exception&) {
    }
    reply.workerFailed = true;
    reply.error = "worker error";
    return reply;
}

} // namespace

SaveWorker::SaveWorker(SaveRequest request, ReplyHandler onReply)
    : m_thread([request = std::move(request), onReply = std::move(onReply)] { onReply(safeSplice(request)); })
{
}

SaveWorker::~SaveWorker()
{
    wait();
}

void SaveWorker::wait()
{
    if (m_thread.joinable()) m_thread.join();
}

SaveReply SaveWorker::run(SaveRequest request)
{
    SaveReply reply;
    SaveWorker worker(std::move(request), [&reply](SaveReply r) { reply = std::move(r); });
    worker.wait();
    return reply;
}

} // namespace zendrel
