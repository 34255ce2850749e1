#pragma once
// The failures a run collects, with their locations kept as steps shared in two trees (one for
// keyword locations, one for instance locations), so a deep evaluation writes a location out
// only for the few failures that survive, and only once the run is over.

#include "analysis/validation/compiled_schema.h"
#include "analysis/validation/validation_result.h"
#include "core/document_store.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zendrel {

struct RawFailure {
    std::uint64_t order;              // the failures' order in the result
    std::uint32_t keywordLocation;    // step in the keyword tree
    std::uint32_t instanceLocation;   // step in the instance tree
    NodeId node;
    std::string_view keyword;         // a static name
    std::string message;
};

class FailureLog {
public:
    FailureLog();

    static constexpr std::uint32_t kRootStep = 0;
    // The value the run starts at (the instance tree's root).
    void setRootNode(NodeId node) { m_instanceSteps[0].node = node; }

    // A location one segment below `parent`.
    std::uint32_t keywordStep(std::uint32_t parent, SegmentId segment);
    // The member `node` (key) or the element `index` (node) one level below `parent`.
    std::uint32_t memberStep(std::uint32_t parent, NodeId node);
    std::uint32_t elementStep(std::uint32_t parent, std::uint32_t index, NodeId node);

    void add(RawFailure failure) { m_failures.push_back(std::move(failure)); }
    std::size_t size() const { return m_failures.size(); }

    // The failures in order, at most `cap` of them, with their locations written out; the nodes
    // that contain a value in error go to `ancestors`.
    std::vector<Diagnostic> diagnostics(const CompiledSchema& schema, const DocumentStore& store, std::size_t cap,
                                        std::unordered_set<NodeId>& ancestors);

private:
    struct KeywordStep {
        std::uint32_t parent;
        SegmentId segment;
    };
    struct InstanceStep {
        std::uint32_t parent;
        std::uint32_t index; // kNone for a member
        NodeId node;
    };
    std::vector<KeywordStep> m_keywordSteps;
    std::vector<InstanceStep> m_instanceSteps;
    std::vector<RawFailure> m_failures;
};

} // namespace zendrel
