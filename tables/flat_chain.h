#pragma once
// Choosing the flat table's chain: at each level, every array candidate of the level's items
// (arrays reached through objects only) is followed down, and the candidate whose chain yields
// the most innermost items wins (the first collected on a tie). A level with a candidate always
// goes deeper. Explicit stacks; each array of the document is gathered under one chain prefix,
// so the whole choice costs one pass over the document's containers.

#include "core/document_store.h"

#include <cstdint>
#include <vector>

namespace zendrel {

struct FlatChainChoice {
    std::vector<std::vector<KeyId>> rels; // per link: the keys from an item to the next level's array
    std::vector<std::uint64_t> levelItems; // per link: the number of items at the level it leads to
};

FlatChainChoice chooseFlatChain(const DocumentStore& store);

} // namespace zendrel
