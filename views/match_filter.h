#pragma once
// The filter record of a search or query result: its matches and their ancestors, answered by
// the shared match set itself, so filtering copies no set.

#include "find/match_set.h"
#include "views/view_state.h"

#include <memory>

namespace zendrel {

// `subtrees`: a structural query's result, whose every match stands for its whole subtree.
std::shared_ptr<const FilterRecord> filterOfMatches(MatchSetPtr matches, bool subtrees);

} // namespace zendrel
