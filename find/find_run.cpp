#include "find/find_run.h"

namespace zendrel {

MatchSetPtr FindRun::runToEnd()
{
    while (!step()) {
    }
    return m_result;
}

FindRun::Frame FindRun::frameOf(NodeId container) const
{
    Frame f;
    f.container = container;
    f.object = m_store.kind(container) == ValueKind::Object;
    f.end = static_cast<std::uint32_t>(m_store.size(container));
    f.first = f.end ? m_store.child(container, 0) : 0;
    return f;
}

bool FindRun::accept(NodeId node)
{
    if (m_builder.contains(node)) return true;
    if (m_builder.size() == kMatchCap) {
        finish(/*overflow=*/true);
        return false;
    }
    // The frames that follow a child lead from the root down to the node.
    m_builder.beginKey();
    m_ancestors.clear();
    for (const Frame& f : m_frames) {
        if (f.current == Frame::kNone) continue;
        if (f.object) m_builder.appendKey(m_store.key(f.first + f.current));
        else m_builder.appendIndex(f.current);
        m_ancestors.push_back(f.container);
    }
    m_builder.add(node, m_ancestors);
    return true;
}

} // namespace zendrel
