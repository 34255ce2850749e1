#include "find/match_path_texts.h"

namespace zendrel {

MatchPathTexts::MatchPathTexts(const DocumentStore& store, const MatchSet& set, Form form)
    : m_store(store), m_set(set), m_form(form)
{
    if (form == Form::Key) m_text.push_back('[');
    m_chain.push_back(set.root());
    m_lengths.push_back(m_text.size());
    m_depthOf.emplace(set.root(), 0);
}

void MatchPathTexts::cutTo(std::size_t depth)
{
    for (std::size_t d = depth + 1; d < m_chain.size(); ++d) m_depthOf.erase(m_chain[d]);
    m_chain.resize(depth + 1);
    m_lengths.resize(depth + 1);
    m_text.resize(m_lengths.back());
}

std::string_view MatchPathTexts::of(NodeId node)
{
    // Up from the node to the first value the last chain holds; the rest is new.
    m_climb.clear();
    auto known = m_depthOf.find(node);
    for (NodeId at = node; known == m_depthOf.end();) {
        m_climb.push_back(at);
        const std::optional<NodeId> up = m_set.parent(at);
        if (!up) return {}; // neither a match nor an ancestor
        at = *up;
        known = m_depthOf.find(at);
    }
    cutTo(known->second);
    for (auto it = m_climb.rbegin(); it != m_climb.rend(); ++it) {
        const NodeId container = m_chain.back();
        const PathSegment segment = m_store.kind(container) == ValueKind::Object
            ? PathSegment::ofKey(std::string(m_store.key(*it)))
            : PathSegment::ofIndex(*it - m_store.child(container, 0));
        if (m_form == Form::Key) {
            if (m_chain.size() > 1) m_text.push_back(',');
            appendKeySegment(m_text, segment);
        } else {
            appendDisplaySegment(m_text, segment, m_chain.size() == 1);
        }
        m_depthOf.emplace(*it, m_chain.size());
        m_chain.push_back(*it);
        m_lengths.push_back(m_text.size());
    }
    if (m_form == Form::Display) return m_text.empty() ? std::string_view("$") : std::string_view(m_text);
    // The closing bracket goes after the text; the next call cuts it off again.
    m_text.push_back(']');
    return m_text;
}

} // namespace zendrel
