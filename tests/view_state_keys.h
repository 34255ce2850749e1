#pragma once
// Tests name View state by path keys: these turn keys into the values they name and sets of
// values back into keys, so assertions read as paths.

#include "analysis/validation/validation_result.h"
#include "tables/view_state.h"
#include "views/grid_model.h"
#include "find/find_results.h"
#include "views/view_state_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zendrel::test_keys {

// The value a path key names; a failure (and the root) when it names none.
inline NodeId idOf(const DocumentStore& store, std::string_view key)
{
    std::optional<NodeId> node = nodeAtKey(store, key);
    if (!node)
        ADD_FAILURE() << "no value at " << key;
    return node.value_or(store.root());
}

// Calls f(node, key) for every value of the store, parents first.
template <typename F>
void forEachKey(const DocumentStore& store, F&& f)
{
    std::vector<std::pair<NodeId, std::string>> stack{{store.root(), "[]"}};
    while (!stack.empty()) {
        auto [node, key] = std::move(stack.back());
        stack.pop_back();
        bool isArray = store.kind(node) == ValueKind::Array;
        for (std::size_t i = 0, n = store.size(node); i < n; ++i) {
            NodeId c = store.child(node, i);
            stack.emplace_back(c, isArray ? childKey(key, i) : childKey(key, store.key(c)));
        }
        f(node, key);
    }
}

// The path keys of the members of a set of values.
template <typename Set>
KeySet keysOf(const DocumentStore& store, const Set& set)
{
    KeySet keys;
    forEachKey(store, [&](NodeId node, const std::string& key) {
        if (set.contains(node))
            keys.insert(key);
    });
    return keys;
}

// Open chunks as "{container key}#{start}".
inline KeySet chunkKeysOf(const DocumentStore& store, const ChunkSet& chunks)
{
    KeySet keys;
    forEachKey(store, [&](NodeId node, const std::string& key) {
        chunks.forEach([&](NodeId container, std::size_t start) {
            if (container == node)
                keys.insert(key + "#" + std::to_string(start));
        });
    });
    return keys;
}

// The filter record of the match set the values at these path keys make (`subtrees`: a query's).
inline std::shared_ptr<const FilterRecord> filterAt(const DocumentStore& store, const std::vector<std::string>& matches,
                                                    bool subtrees)
{
    return filterOf(matchSetFromKeys(store, matches), subtrees);
}

// A validation result with a problem (key, message) each, and the values at `ancestorKeys` as the
// ancestors of values in error.
inline std::shared_ptr<const ValidationResult> problemsAt(const DocumentStore& store,
                                                          const std::vector<std::pair<std::string, std::string>>& problems,
                                                          const std::vector<std::string>& ancestorKeys = {})
{
    std::vector<Diagnostic> diagnostics;
    for (const auto& [key, message] : problems)
        diagnostics.push_back(Diagnostic{pathFromKey(key).value_or(Path{}), "type", message, "#/type", idOf(store, key)});
    std::unordered_set<NodeId> ancestors;
    for (const std::string& key : ancestorKeys)
        ancestors.insert(idOf(store, key));
    return std::make_shared<const ValidationResult>(std::move(diagnostics), false, std::vector<std::string>{},
                                                    std::move(ancestors));
}

} // namespace zendrel::test_keys
