#pragma once
// Where View state meets path keys: values named by path key, and a filter record built from
// path keys (a search or query result given by paths) resolved once against its store.

#include "core/document_store.h"
#include "views/view_state.h"

#include <memory>
#include <optional>
#include <string_view>

namespace zendrel {

// The value a path key names in this store, if any.
std::optional<NodeId> nodeAtKey(const DocumentStore& store, std::string_view key);

// Keys that name no value are left out.
std::shared_ptr<const FilterRecord> filterFromKeys(const DocumentStore& store, const KeySet& matches,
                                                   const KeySet& ancestors, bool subtrees);

} // namespace zendrel
