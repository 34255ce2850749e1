/*
 * Turns the failures a run collected into diagnostics. They are sorted by their order and cut to a
 * cap, and each location is written out by walking its chain of steps up to the shared root and
 * then reversing it. Step 0 of both trees is the root, and steps are only ever appended, so a step
 * index that a caller holds stays valid for the whole run.
 */
#include "analysis/validation/failure_log.h"

#include <algorithm>

namespace zendrel {

FailureLog::FailureLog()
{
    // Index 0 is the root step (kRootStep). Walks stop on reaching it, so its segment and key are
    // never written into a path.
    m_keywordSteps.push_back({kNone, kNone});
    m_instanceSteps.push_back({kNone, kNone, 0});
}

std::uint32_t FailureLog::keywordStep(std::uint32_t parent, SegmentId segment)
{
    m_keywordSteps.push_back({parent, segment});
    // Returns the new step's index, which later steps use as their parent and failures use as
    // their location.
    return static_cast<std::uint32_t>(m_keywordSteps.size() - 1);
}

std::uint32_t FailureLog::memberStep(std::uint32_t parent, NodeId node)
{
    m_instanceSteps.push_back({parent, kNone, node});
    return static_cast<std::uint32_t>(m_instanceSteps.size() - 1);
}

std::uint32_t FailureLog::elementStep(std::uint32_t parent, std::uint32_t index, NodeId node)
{
    m_instanceSteps.push_back({parent, index, node});
    return static_cast<std::uint32_t>(m_instanceSteps.size() - 1);
}

std::vector<Diagnostic> FailureLog::diagnostics(const CompiledSchema& schema, const DocumentStore& store,
                                                std::size_t cap, std::unordered_set<NodeId>& ancestors)
{
    // Sorting before the cut means that, when more than cap failures were logged, the ones with
    // the smallest order values are kept.
    std::sort(m_failures.begin(), m_failures.end(),
              [](const RawFailure& a, const RawFailure& b) { return a.order < b.order; });
    if (m_failures.size() > cap) m_failures.resize(cap);

    std::vector<bool> ancestorSeen(m_instanceSteps.size(), false);
    std::vector<Diagnostic> out;
    out.reserve(m_failures.size());
    std::vector<SegmentId> segments;
    for (RawFailure& failure : m_failures) {
        Diagnostic d;
        d.keyword = std::string(failure.keyword);
        d.message = std::move(failure.message);
        d.node = failure.node;

        segments.clear();
        for (std::uint32_t s = failure.keywordLocation; s != kRootStep; s = m_keywordSteps[s].parent)
            segments.push_back(m_keywordSteps[s].segment);
        // The segments were gathered leaf first, so reading them backwards turns the chain root →
        // properties → a into #/properties/a.
        d.schemaPath.push_back('#');
        for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
            d.schemaPath += '/';
            d.schemaPath += schema.segments[*it];
        }

        for (std::uint32_t s = failure.instanceLocation; s != kRootStep; s = m_instanceSteps[s].parent) {
            const InstanceStep& step = m_instanceSteps[s];
            d.instancePath.push_back(step.index == kNone ? PathSegment::ofKey(std::string(store.key(step.node)))
                                                         : PathSegment::ofIndex(step.index));
        }
        std::reverse(d.instancePath.begin(), d.instancePath.end());

        // The containers above the value; a chain already walked for an earlier problem stops the walk.
        if (failure.instanceLocation != kRootStep) {
            // The walk starts at the parent of the failing value's step, so the value itself is
            // not added. A failure located at the root adds nothing.
            for (std::uint32_t s = m_instanceSteps[failure.instanceLocation].parent; !ancestorSeen[s];
                 s = m_instanceSteps[s].parent) {
                ancestorSeen[s] = true;
                ancestors.insert(m_instanceSteps[s].node);
                // The root step's parent is kNone, so the walk ends here, after the root node has
                // been added and marked as seen.
                if (s == kRootStep) break;
            }
        }
        out.push_back(std::move(d));
    }
    return out;
}

} // namespace zendrel
