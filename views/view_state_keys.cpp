/*
 * Turns path keys back into values of a store: one key into its value, or a list of keys into a
 * match set holding each resolved value and its climbed ancestors.
 */
#include "views/view_state_keys.h"

#include "core/path.h"

namespace zendrel {

std::optional<NodeId> nodeAtKey(const DocumentStore& store, std::string_view key)
{
    std::optional<Path> path = pathFromKey(key);
    return path ? store.valueAt(*path) : std::nullopt;
}

MatchSetPtr matchSetFromKeys(const DocumentStore& store, const std::vector<std::string>& keys)
{
    MatchSetBuilder builder(store.root());
    // With no values, no key can resolve, so the set is finished empty.
    if (store.valueCount() == 0)
        return builder.finish(false);
    std::vector<NodeId> chain; // the values along a path, root first
    for (const std::string& key : keys) {
        std::optional<Path> path = pathFromKey(key);
        if (!path)
            continue;
        chain.assign(1, store.root());
        for (const PathSegment& segment : *path) {
            const NodeId at = chain.back();
            std::optional<NodeId> next;
            // An index segment resolves only inside an array and within its size; a key segment
            // resolves only inside an object.
            if (segment.isIndex && store.kind(at) == ValueKind::Array && segment.index < store.size(at))
                next = store.child(at, segment.index);
            else if (!segment.isIndex && store.kind(at) == ValueKind::Object)
                next = store.member(at, segment.key);
            if (!next)
                break;
            chain.push_back(*next);
        }
        // Skips keys whose path stopped before its end, and values already in the set.
        if (chain.size() != path->size() + 1 || builder.contains(chain.back()))
            continue;
        std::size_t above = chain.size() - 1;
        // Climbs from the nearest parent toward the root until climb returns false.
        if (builder.add(chain.back())) {
            while (builder.climb(chain[--above])) {
            }
        }
    }
    return builder.finish(false);
}

} // namespace zendrel
