/*
 * Indexes the diagnostics once, in the constructor: maps from each path key and each node to
 * positions in the diagnostic list, plus a sorted vector of the distinct keys. isAncestor answers
 * by prefix search on that vector, and both messagesAt overloads join messages through the index
 * lists. Nothing changes after construction.
 */
#include "analysis/validation/validation_result.h"

#include <algorithm>

namespace zendrel {

ValidationResult::ValidationResult(std::vector<Diagnostic> diagnostics, bool overflow,
                                   std::vector<std::string> unsupportedKeywords, std::unordered_set<NodeId> ancestorNodes)
    : m_diagnostics(std::move(diagnostics))
    , m_overflow(overflow)
    , m_unsupportedKeywords(std::move(unsupportedKeywords))
    , m_ancestorNodes(std::move(ancestorNodes))
{
    // Indices are appended in diagnostic order, so every index list is ascending.
    for (std::uint32_t i = 0; i < m_diagnostics.size(); ++i) {
        std::string key = pathKey(m_diagnostics[i].instancePath);
        m_byPath[key].push_back(i);
        m_byNode[m_diagnostics[i].node].push_back(i);
        // The set admits each key once, so m_sortedKeys holds distinct keys.
        if (m_pathKeys.insert(key).second) m_sortedKeys.push_back(std::move(key));
    }
    // Sorting puts all keys sharing a prefix in one contiguous run starting at lower_bound.
    std::sort(m_sortedKeys.begin(), m_sortedKeys.end());
}

std::span<const std::uint32_t> ValidationResult::diagnosticsAt(std::string_view pathKey) const
{
    auto it = m_byPath.find(std::string(pathKey));
    if (it == m_byPath.end()) return {};
    return it->second;
}

std::span<const std::uint32_t> ValidationResult::diagnosticsAt(NodeId node) const
{
    auto it = m_byNode.find(node);
    if (it == m_byNode.end()) return {};
    return it->second;
}

bool ValidationResult::isAncestor(std::string_view key) const
{
    if (key.size() < 2 || key.back() != ']') return false;
    // Every descendant's key starts with the key without its `]` and then a comma; for the root, `[`
    // followed by anything but `]`.
    std::string prefix(key.substr(0, key.size() - 1));
    if (prefix != "[") prefix += ',';
    // Scans only the run of keys beginning with the prefix and stops at the first key outside it.
    auto it = std::lower_bound(m_sortedKeys.begin(), m_sortedKeys.end(), prefix);
    for (; it != m_sortedKeys.end() && it->compare(0, prefix.size(), prefix) == 0; ++it) {
        // The root key "[]" begins with the root's prefix "[" but is not its own descendant.
        if (*it != "[]") return true;
    }
    return false;
}

std::string ValidationResult::messagesAt(std::string_view pathKey) const
{
    return joinedMessages(diagnosticsAt(pathKey));
}

std::string ValidationResult::messagesAt(NodeId node) const
{
    return joinedMessages(diagnosticsAt(node));
}

std::string ValidationResult::joinedMessages(std::span<const std::uint32_t> indices) const
{
    // No indices give an empty string.
    std::string text;
    for (std::uint32_t i : indices) {
        if (!text.empty()) text += '\n';
        text += m_diagnostics[i].message;
    }
    return text;
}

} // namespace zendrel
