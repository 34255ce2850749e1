/*
 * Wraps a shared match set as a filter record, so membership questions go to the set itself; a
 * null set makes every node neither a match nor an ancestor, and `subtrees` is returned exactly as
 * given.
 */
#include "views/match_filter.h"

namespace zendrel {

namespace {

class MatchFilterRecord final : public FilterRecord {
public:
    MatchFilterRecord(MatchSetPtr matches, bool subtrees) : m_matches(std::move(matches)), m_subtrees(subtrees) {}
    bool isMatch(NodeId n) const override { return m_matches && m_matches->isMatch(n); }
    bool isAncestor(NodeId n) const override { return m_matches && m_matches->isAncestor(n); }
    bool subtrees() const override { return m_subtrees; }

private:
    MatchSetPtr m_matches;
    bool m_subtrees;
};

} // namespace

std::shared_ptr<const FilterRecord> filterOfMatches(MatchSetPtr matches, bool subtrees)
{
    return std::make_shared<MatchFilterRecord>(std::move(matches), subtrees);
}

} // namespace zendrel
