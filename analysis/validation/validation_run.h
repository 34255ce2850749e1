#pragma once
// One validation run: a document against a schema, numbered by whoever started it. It runs on
// the thread that calls start() and holds what it reads (a stable document, which no edit or
// save changes, and the schema), so it may outlive the tab; cancel() may come from any thread
// and makes start() return within milliseconds.

#include "analysis/validation/validation_result.h"
#include "analysis/validation/validation_schema.h"
#include "core/stable_document.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zendrel {

class ValidationRun {
public:
    enum class State { Ready, Running, Succeeded, Failed, Cancelled };

    struct Callbacks {
        std::function<void()> started;
        std::function<void(std::shared_ptr<const ValidationResult>)> result;
        std::function<void(const std::string&)> failure;
    };

    ValidationRun(std::uint64_t number, std::shared_ptr<const ValidationSchema> schema, StableDocument document,
                  std::size_t cap = kDiagnosticCap);

    std::uint64_t number() const { return m_number; }

    // Validates the document's root: calls `started`, then `result` or `failure` (nothing after a
    // cancel). Call once. A failure is the schema's own (it cannot be used), an unresolvable or
    // cyclic reference reached, a pattern too costly to test, or "Validation worker failed." when
    // the run itself breaks down (out of memory).
    State start(const Callbacks& callbacks = {});
    void cancel() { m_cancel.store(true, std::memory_order_relaxed); }

    State state() const { return m_state.load(std::memory_order_acquire); }
    // After start() returned Succeeded.
    const std::shared_ptr<const ValidationResult>& result() const { return m_result; }
    // After start() returned Failed.
    const std::string& failure() const { return m_failure; }

private:
    State evaluate();
    State finish(State state);

    std::uint64_t m_number;
    std::shared_ptr<const ValidationSchema> m_schema;
    StableDocument m_document;
    std::size_t m_cap;
    std::atomic<bool> m_cancel{false};
    std::atomic<State> m_state{State::Ready};
    std::shared_ptr<const ValidationResult> m_result;
    std::string m_failure;
};

} // namespace zendrel
