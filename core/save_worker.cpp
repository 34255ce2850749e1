#include "core/save_worker.h"

#include <exception>

namespace zendrel {

namespace {

SaveReply safeSplice(const SaveRequest& request)
{
    try {
        return spliceEntries(request);
    } catch (const std::exception&) {
        // Out of memory for the new text, mostly; the caller keeps the journal either way.
    }
    SaveReply reply;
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
