/*
 * Runs completion requests through the command table on a private thread pool and hands each
 * answer back on the GUI thread. The pool's thread count caps how many requests are in flight, and
 * the destructor waits for every started request before the pool goes away. Failures are
 * normalized, so the caller sees only one of the eight codes, always with a message.
 */
#include "host/completion_gateway.h"

#include "host/blocking_call.h"

#include <QStringList>

namespace zendrel {

CompletionGateway::CompletionGateway(CommandTable* commands) : m_commands(commands)
{
    m_pool.setMaxThreadCount(maxRequestsInFlight);
}

CompletionGateway::~CompletionGateway()
{
    m_pool.waitForDone();
}

LlmError CompletionGateway::normalized(const LlmError& error)
{
    static const QStringList known{QStringLiteral("no-key"),  QStringLiteral("auth"),
                                   QStringLiteral("rate-limit"), QStringLiteral("bad-request"),
                                   QStringLiteral("network"), QStringLiteral("refusal"),
                                   QStringLiteral("bad-response"), QStringLiteral("http")};
    LlmError result;
    // An unknown code becomes "http" and keeps its message; a null message is replaced with a
    // fixed text.
    result.code = known.contains(error.code) ? error.code : QStringLiteral("http");
    result.message = error.message.isNull() ? QStringLiteral("Native request failed.") : error.message;
    return result;
}

void CompletionGateway::complete(const CompletionRequest& request, QObject* context, CompletionDone done)
{
    using Answer = CommandResult<QString, LlmError>;
    // Without a command table the failure still arrives later through the event loop, the same way
    // a real answer would.
    if (!m_commands) {
        deliverLater(context, [done = std::move(done)] {
            done(Answer::failure(LlmError{QStringLiteral("network"), QStringLiteral("Native gateway not ready.")}));
        });
        return;
    }
    // The pointer and a copy of the request go into the work lambda, which runs on a pool thread
    // after complete has returned.
    CommandTable* commands = m_commands;
    runBlocking(m_pool, context, [commands, request] { return commands->llm_complete(request.system, request.user); },
                [done = std::move(done)](Answer answer) {
                    if (!answer)
                        done(Answer::failure(normalized(answer.error())));
                    else
                        done(std::move(answer));
                });
}

} // namespace zendrel
