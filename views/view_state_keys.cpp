#include "views/view_state_keys.h"

#include "core/path.h"

namespace zendrel {

namespace {

class IdFilterRecord final : public FilterRecord {
public:
    IdFilterRecord(NodeIdSet matches, NodeIdSet ancestors, bool subtrees)
        : m_matches(std::move(matches)), m_ancestors(std::move(ancestors)), m_subtrees(subtrees)
    {
    }
    bool isMatch(NodeId n) const override { return m_matches.contains(n); }
    bool isAncestor(NodeId n) const override { return m_ancestors.contains(n); }
    bool subtrees() const override { return m_subtrees; }

private:
    NodeIdSet m_matches;
    NodeIdSet m_ancestors;
    bool m_subtrees;
};

NodeIdSet resolve(const DocumentStore& store, const KeySet& keys)
{
    NodeIdSet ids;
    ids.reserve(keys.size());
    for (const std::string& key : keys) {
        if (std::optional<NodeId> node = nodeAtKey(store, key))
            ids.insert(*node);
    }
    return ids;
}

} // namespace

std::optional<NodeId> nodeAtKey(const DocumentStore& store, std::string_view key)
{
    std::optional<Path> path = pathFromKey(key);
    return path ? store.valueAt(*path) : std::nullopt;
}

std::shared_ptr<const FilterRecord> filterFromKeys(const DocumentStore& store, const KeySet& matches,
                                                   const KeySet& ancestors, bool subtrees)
{
    return std::make_shared<IdFilterRecord>(resolve(store, matches), resolve(store, ancestors), subtrees);
}

MatchSetPtr matchSetFromKeys(const DocumentStore& store, const std::vector<std::string>& keys)
{
    MatchSetBuilder builder;
    std::vector<NodeId> ancestors;
    for (const std::string& key : keys) {
        std::optional<Path> path = pathFromKey(key);
        std::optional<NodeId> node = path ? store.valueAt(*path) : std::nullopt;
        if (!node || builder.contains(*node))
            continue;
        ancestors.clear();
        builder.beginKey();
        Path prefix;
        for (const PathSegment& segment : *path) {
            ancestors.push_back(*store.valueAt(prefix));
            if (segment.isIndex)
                builder.appendIndex(segment.index);
            else
                builder.appendKey(segment.key);
            prefix.push_back(segment);
        }
        builder.add(*node, ancestors);
    }
    return builder.finish(false);
}

} // namespace zendrel
