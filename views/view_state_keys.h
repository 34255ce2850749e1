#pragma once
// Where View state meets path keys: values named by path key, and a filter record built from
// path keys (a search or query result given by paths) resolved once against its store.

#include "core/document_store.h"
#include "find/match_set.h"
#include "tables/view_state.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zendrel {

// The value a path key names in this store, if any.
std::optional<NodeId> nodeAtKey(const DocumentStore& store, std::string_view key);

// Keys that name no value are left out.
std::shared_ptr<const FilterRecord> filterFromKeys(const DocumentStore& store, const KeySet& matches,
                                                   const KeySet& ancestors, bool subtrees);

// A match set of the values these path keys name, in this order (a result given by paths);
// keys that name no value are left out.
MatchSetPtr matchSetFromKeys(const DocumentStore& store, const std::vector<std::string>& keys);

} // namespace zendrel
