#include "core/save_worker.h"

#include <exception>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>

namespace zendrel {

namespace {

// The caller keeps the journal either way; the reply says why this save could not be made.
SaveReply outOfMemory(const char* what)
{
    SaveReply reply;
    reply.outOfMemory = true;
    reply.error = std::string("Save aborted: not enough memory to ") + what + " — the journal was kept intact.";
    return reply;
}

SaveReply safeSplice(const SaveRequest& request)
{
    try {
        return spliceEntries(request);
    } catch (const std::bad_alloc&) {
        return outOfMemory("build the new text");
    } catch (const std::exception&) {
    }
    SaveReply reply;
    reply.workerFailed = true;
    reply.error = "worker error";
    return reply;
}

} // namespace

SaveWorker::SaveWorker(SaveRequest request, ReplyHandler onReply)
{
    // Kept here until the thread owns it: a thread that cannot start must still reply.
    auto job = std::make_shared<std::pair<SaveRequest, ReplyHandler>>(std::move(request), std::move(onReply));
    try {
        m_thread = std::thread([job] { job->second(safeSplice(job->first)); });
    } catch (const std::system_error&) {
        job->second(outOfMemory("start the save")); // no room for a thread's stack: reply at once
    }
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
