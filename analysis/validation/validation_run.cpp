/*
 * Runs one validation of a document snapshot against a shared schema. start publishes Running,
 * calls started, evaluates, drops the document, then publishes the final state before calling
 * result or failure. m_cancel is given to the evaluator and checked again after evaluation, so a
 * late cancel still ends as Cancelled with no callback. Any std::exception becomes Failed with a
 * fixed message.
 */
#include "analysis/validation/validation_run.h"

#include "analysis/validation/schema_evaluator.h"

#include <exception>
#include <unordered_set>

namespace zendrel {

ValidationRun::ValidationRun(std::uint64_t number, std::shared_ptr<const ValidationSchema> schema,
                             StableDocument document, std::size_t cap)
    : m_number(number), m_schema(std::move(schema)), m_document(std::move(document)), m_cap(cap)
{
}

ValidationRun::State ValidationRun::finish(State state)
{
    // The release store makes m_result and m_failure, written before it, visible to a thread that
    // loads the state with acquire.
    m_state.store(state, std::memory_order_release);
    return state;
}

ValidationRun::State ValidationRun::start(const Callbacks& callbacks)
{
    m_state.store(State::Running, std::memory_order_release);
    if (callbacks.started) callbacks.started();
    State state = evaluate();
    // Nothing reads the document any more: edits made from now on go straight into its store.
    m_document = {};
    // A cancelled run calls neither result nor failure.
    if (state == State::Cancelled || m_cancel.load(std::memory_order_relaxed)) return finish(State::Cancelled);
    // The final state is published before either callback runs.
    finish(state);
    if (state == State::Succeeded && callbacks.result) callbacks.result(m_result);
    if (state == State::Failed && callbacks.failure) callbacks.failure(m_failure);
    return state;
}

ValidationRun::State ValidationRun::evaluate()
{
    try {
        // A schema that did not compile fails the run with its own text, and the document is never
        // read.
        if (!m_schema->compiled()) {
            m_failure = m_schema->failure();
            return State::Failed;
        }
        const DocumentStore& document = *m_document;
        SchemaEvaluator evaluator(*m_schema->compiled(), document, m_cap, &m_cancel);
        switch (evaluator.run(document.root())) {
        case SchemaEvaluator::Status::Cancelled:
            return State::Cancelled;
        case SchemaEvaluator::Status::Failed:
            m_failure = evaluator.failure();
            return State::Failed;
        case SchemaEvaluator::Status::Finished:
            break;
        }
        std::unordered_set<NodeId> ancestors;
        // ancestors is filled by this call and then moved into the result.
        auto diagnostics = evaluator.log().diagnostics(*m_schema->compiled(), document, m_cap, ancestors);
        m_result = std::make_shared<const ValidationResult>(std::move(diagnostics), evaluator.overflow(),
                                                            m_schema->warnings(), std::move(ancestors));
        return State::Succeeded;
    } catch (const std::exception&) {
        // Discards any partial result so that a failed run holds none.
        m_result.reset();
        m_failure = "Validation worker failed.";
        return State::Failed;
    }
}

} // namespace zendrel
