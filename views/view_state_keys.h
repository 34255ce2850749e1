#pragma once
// Where View state meets path keys: values named by path key, and a match set of the values a
// list of path keys names (a result given by paths).

#include "core/document_store.h"
#include "find/match_set.h"
#include "tables/view_state.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zendrel {

// The value a path key names in this store, if any.
std::optional<NodeId> nodeAtKey(const DocumentStore& store, std::string_view key);

// A match set of the values these path keys name, in this order; keys that name no value, and
// values named twice, are left out.
MatchSetPtr matchSetFromKeys(const DocumentStore& store, const std::vector<std::string>& keys);

} // namespace zendrel
