#pragma once
// The outcome of one validation run as the views consume it: the problems in order, and lookups
// of the values in error and of their ancestors by path key and by node. Immutable once built,
// shared between the run that made it and every view.

#include "core/document_store.h"
#include "core/path.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zendrel {

inline constexpr std::size_t kDiagnosticCap = 10000;

// One problem.
struct Diagnostic {
    Path instancePath;      // the value in error
    std::string keyword;    // the schema keyword that failed ("type", "required", "false", ...)
    std::string message;
    std::string schemaPath; // the failing keyword's location, a JSON Pointer in URI-fragment form
    NodeId node = 0;        // the value in error in the validated store
};

class ValidationResult {
public:
    // `ancestorNodes` are the nodes that contain a value in error.
    ValidationResult(std::vector<Diagnostic> diagnostics, bool overflow, std::vector<std::string> unsupportedKeywords,
                     std::unordered_set<NodeId> ancestorNodes = {});

    const std::vector<Diagnostic>& diagnostics() const { return m_diagnostics; }
    bool overflow() const { return m_overflow; }
    // The schema warnings (remote references, custom vocabularies).
    const std::vector<std::string>& unsupportedKeywords() const { return m_unsupportedKeywords; }

    // Path key -> indices into diagnostics(), in order.
    const std::unordered_map<std::string, std::vector<std::uint32_t>>& byPath() const { return m_byPath; }
    std::span<const std::uint32_t> diagnosticsAt(std::string_view pathKey) const;
    // The path keys of all values in error.
    const std::unordered_set<std::string>& pathKeys() const { return m_pathKeys; }
    // Whether the path key is one of the ancestor keys of a value in error. Answered from the
    // sorted path keys, so a deep value in error costs no set of all its ancestors' keys.
    bool isAncestor(std::string_view pathKey) const;
    // The messages of the problems at a path key joined with line breaks (a value's tooltip).
    std::string messagesAt(std::string_view pathKey) const;

    // The same by node of the validated store.
    std::span<const std::uint32_t> diagnosticsAt(NodeId node) const;
    bool isAncestor(NodeId node) const { return m_ancestorNodes.count(node) != 0; }
    bool hasProblem(NodeId node) const { return m_byNode.count(node) != 0; }
    std::string messagesAt(NodeId node) const;

private:
    std::string joinedMessages(std::span<const std::uint32_t> indices) const;

    std::vector<Diagnostic> m_diagnostics;
    bool m_overflow = false;
    std::vector<std::string> m_unsupportedKeywords;
    std::unordered_map<std::string, std::vector<std::uint32_t>> m_byPath;
    std::unordered_set<std::string> m_pathKeys;
    std::vector<std::string> m_sortedKeys;
    std::unordered_map<NodeId, std::vector<std::uint32_t>> m_byNode;
    std::unordered_set<NodeId> m_ancestorNodes;
};

} // namespace zendrel
