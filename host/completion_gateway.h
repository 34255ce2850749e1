#pragma once
// The interface side of model completions: sends a request through llm_complete off the GUI
// thread and answers the text or an LlmError whose code is always one of the eight kinds.

#include "host/command_table.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>

namespace zendrel {

struct CompletionRequest {
    QString system;
    QString user;
};

using CompletionDone = std::function<void(CommandResult<QString, LlmError> result)>;

class CompletionGateway {
public:
    // Requests that may wait on the network side by side.
    static constexpr int maxRequestsInFlight = 16;

    // `commands` is none until the host connection is set up.
    explicit CompletionGateway(CommandTable* commands);
    ~CompletionGateway();

    // Sends `request`; `done` runs on the GUI thread, never before this returns, and not at all
    // when `context` is gone by then. A started request always runs to its end in the host:
    // dropping `context` only drops the answer.
    void complete(const CompletionRequest& request, QObject* context, CompletionDone done);

    // The failure as the interface sees it: an unknown code reads "http", a missing message
    // "Native request failed.".
    static LlmError normalized(const LlmError& error);

private:
    CommandTable* m_commands;
    QThreadPool m_pool;
};

} // namespace zendrel
