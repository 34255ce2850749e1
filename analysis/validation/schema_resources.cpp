/*
 * Walks a schema document once and records three things: the base URI in scope at every subschema,
 * and maps from resource URIs ($id), anchor URIs and dynamic-anchor URIs to their nodes. resolve
 * then answers references from those maps and never leaves the document. forEachSubschema decides
 * which members count as subschemas, so scan descends only through applicator keywords.
 * jsonPointerTokens and arrayIndex serve the JSON Pointer branch of resolve. The constructor is
 * private, so scan is the only way to obtain a filled instance before any lookup is made.
 */
#include "analysis/validation/schema_resources.h"

#include "analysis/validation/uri_reference.h"

#include <utility>
#include <vector>

namespace zendrel {

namespace {

// These lists decide which values scan descends into, and so which nodes get a base entry; a
// schema under any other keyword gets no base and no $id or anchor registration.
constexpr std::string_view kSingleSubschema[] = {"additionalProperties", "propertyNames", "items", "contains",
                                                 "not", "if", "then", "else", "unevaluatedItems",
                                                 "unevaluatedProperties", "contentSchema"};
constexpr std::string_view kSubschemaMaps[] = {"$defs", "properties", "patternProperties", "dependentSchemas"};
constexpr std::string_view kSubschemaArrays[] = {"allOf", "anyOf", "oneOf", "prefixItems"};

// A linear search, which is enough for lists this short.
template <std::size_t N>
bool among(const std::string_view (&names)[N], std::string_view key)
{
    for (std::string_view name : names)
        if (name == key) return true;
    return false;
}

// Booleans count because true and false are complete schemas; numbers, strings, arrays and null
// are never visited.
bool isSchemaValue(const DocumentStore& store, NodeId node)
{
    ValueKind kind = store.kind(node);
    return kind == ValueKind::Object || kind == ValueKind::Boolean;
}

// A missing or non-string member gives nullopt, so a non-string $id or anchor is ignored, not
// reported.
std::optional<std::string_view> stringMember(const DocumentStore& store, NodeId object, std::string_view key)
{
    auto member = store.member(object, key);
    if (!member || store.kind(*member) != ValueKind::String) return std::nullopt;
    return store.string(*member);
}

// Accepts only canonical decimal indices of at most 10 digits: "0" and "12" pass (12), while "",
// "007" and "1a" give nullopt.
std::optional<std::size_t> arrayIndex(std::string_view token)
{
    if (token.empty() || token.size() > 10 || (token.size() > 1 && token[0] == '0')) return std::nullopt;
    std::size_t value = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + std::size_t(c - '0');
    }
    return value;
}

} // namespace

// Only values stored directly under a keyword are visited, in member order; a node that is not an
// object yields nothing.
void forEachSubschema(const DocumentStore& store, NodeId node,
                      const std::function<void(std::string_view keyword, std::string member, NodeId child)>& visit)
{
    if (store.kind(node) != ValueKind::Object) return;
    for (std::size_t i = 0; i < store.size(node); ++i) {
        NodeId value = store.child(node, i);
        std::string_view keyword = store.key(value);
        // A single-subschema keyword whose value is not a schema is skipped, as are map or array
        // keywords of the wrong container kind.
        if (among(kSingleSubschema, keyword)) {
            if (isSchemaValue(store, value)) visit(keyword, std::string(), value);
        } else if (among(kSubschemaMaps, keyword)) {
            if (store.kind(value) != ValueKind::Object) continue;
            for (std::size_t k = 0; k < store.size(value); ++k) {
                NodeId child = store.child(value, k);
                if (isSchemaValue(store, child)) visit(keyword, std::string(store.key(child)), child);
            }
        } else if (among(kSubschemaArrays, keyword)) {
            if (store.kind(value) != ValueKind::Array) continue;
            for (std::size_t k = 0; k < store.size(value); ++k) {
                NodeId child = store.child(value, k);
                if (isSchemaValue(store, child)) visit(keyword, std::to_string(k), child);
            }
        }
    }
}

// Splits on '/' first and unescapes each token after, so "~1" never splits a token. For example,
// "/a~1b/~0c" gives ["a/b", "~c"] and "/" gives one empty token. The empty pointer gives no tokens
// (the whole document), and text not starting with '/' gives nullopt.
std::optional<std::vector<std::string>> jsonPointerTokens(std::string_view pointer)
{
    std::vector<std::string> tokens;
    if (pointer.empty()) return tokens;
    if (pointer[0] != '/') return std::nullopt;
    std::size_t start = 1;
    while (true) {
        std::size_t end = pointer.find('/', start);
        std::string_view raw = pointer.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::string token;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '~') {
                token += raw[i];
                continue;
            }
            if (i + 1 >= raw.size() || (raw[i + 1] != '0' && raw[i + 1] != '1')) return std::nullopt;
            // Each escape is read once, left to right, so "~01" becomes "~1" and not "/".
            token += raw[i + 1] == '0' ? '~' : '/';
            ++i;
        }
        tokens.push_back(std::move(token));
        if (end == std::string_view::npos) return tokens;
        start = end + 1;
    }
}

// Registering the same node under the same URI again succeeds; only a different node under an
// existing URI returns the error text.
std::optional<std::string> SchemaResources::add(std::unordered_map<std::string, NodeId>& map, std::string uri, NodeId node)
{
    auto [it, added] = map.emplace(uri, node);
    if (!added && it->second != node) return "Two subschemas have the same identifier: " + uri;
    return std::nullopt;
}

// The root's base is kDefaultBase unless the root has a string $id. The walk is a depth-first
// stack in which each entry carries the base inherited from its parent.
Result<SchemaResources, std::string> SchemaResources::scan(const DocumentStore& store)
{
    using R = Result<SchemaResources, std::string>;
    SchemaResources resources(store);
    NodeId root = store.root();
    std::string rootBase(kDefaultBase);
    if (store.kind(root) == ValueKind::Object) {
        // A relative root $id resolves against the default base: "s.json" gives "zendrel:/s.json",
        // and a trailing "#" is dropped.
        if (auto id = stringMember(store, root, "$id")) rootBase = withoutFragment(resolveUri(kDefaultBase, *id));
    }
    resources.m_rootBase = rootBase;
    resources.m_resources.emplace(rootBase, root);

    std::vector<std::pair<NodeId, std::string>> pending{{root, rootBase}};
    while (!pending.empty()) {
        NodeId node = pending.back().first;
        std::string base = std::move(pending.back().second);
        pending.pop_back();
        if (store.kind(node) != ValueKind::Object) continue;
        // The root is excluded because its $id was already applied to rootBase above.
        if (auto id = stringMember(store, node, "$id"); id && node != root) {
            std::string uri = withoutFragment(resolveUri(base, *id));
            // An $id that is only a fragment, such as "#x", or is empty registers no resource and
            // leaves the base unchanged.
            if (!withoutFragment(*id).empty()) {
                if (auto failure = resources.add(resources.m_resources, uri, node)) return R::failure(*failure);
                base = uri;
            }
        }
        // Recorded after the node's own $id is applied, so a node with an $id maps to its own URI.
        resources.m_base.emplace(node, base);
        // $anchor and $dynamicAnchor share m_anchors, so one name on two nodes of the same
        // resource fails, while both keywords naming the same node succeed.
        if (auto anchor = stringMember(store, node, "$anchor")) {
            if (auto failure = resources.add(resources.m_anchors, base + "#" + std::string(*anchor), node))
                return R::failure(*failure);
        }
        if (auto anchor = stringMember(store, node, "$dynamicAnchor")) {
            std::string uri = base + "#" + std::string(*anchor);
            if (auto failure = resources.add(resources.m_anchors, uri, node)) return R::failure(*failure);
            resources.m_dynamicAnchors.emplace(uri, node);
        }
        std::vector<std::pair<NodeId, std::string>> children;
        // Children are collected first and then pushed in reverse, so they pop in document order
        // and the walk is pre-order.
        forEachSubschema(store, node, [&](std::string_view, std::string, NodeId child) { children.emplace_back(child, base); });
        for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(std::move(*it));
    }
    return resources;
}

// Resolves to a full URI and requires its fragment-free part to be a registered resource. An empty
// fragment targets that resource's node, a fragment not starting with '/' is an anchor name, and
// anything else is a JSON Pointer walked from the resource's node.
std::variant<SchemaResources::Target, std::string> SchemaResources::resolve(std::string_view base,
                                                                           std::string_view reference) const
{
    std::string full = resolveUri(base, reference);
    std::string resource = withoutFragment(full);
    std::size_t hash = full.find('#');
    std::string fragment = hash == std::string::npos ? std::string() : full.substr(hash + 1);
    auto found = m_resources.find(resource);
    // Every URI outside m_resources fails, however it was written.
    if (found == m_resources.end()) return std::string("remote schemas are not fetched");
    if (fragment.empty()) return Target{found->second, resource};
    if (fragment[0] != '/') {
        auto anchor = m_anchors.find(resource + "#" + fragment);
        if (anchor == m_anchors.end()) return std::string("no anchor of that name");
        return Target{anchor->second, baseOf(anchor->second)};
    }
    // The whole fragment is percent-decoded before being split, so "/%24defs/a" walks "$defs" then
    // "a".
    auto decoded = percentDecode(fragment);
    auto tokens = decoded ? jsonPointerTokens(*decoded) : std::nullopt;
    if (!tokens) return std::string("not a valid JSON Pointer");
    NodeId node = found->second;
    std::string nodeBase = resource;
    // Objects step by member name and arrays by canonical index; a scalar, a missing member or an
    // out-of-range index ends the walk with a failure.
    for (const std::string& token : *tokens) {
        std::optional<NodeId> next;
        if (m_store->kind(node) == ValueKind::Object) {
            next = m_store->member(node, token);
        } else if (m_store->kind(node) == ValueKind::Array) {
            auto index = arrayIndex(token);
            if (index && *index < m_store->size(node)) next = m_store->child(node, *index);
        }
        if (!next) return std::string("nothing at that location");
        node = *next;
        // The base follows the last node on the path that has a base entry; nodes outside
        // subschema positions keep the one before them.
        if (auto it = m_base.find(node); it != m_base.end()) nodeBase = it->second;
    }
    // The pointer may pass through any value but must end on an object or boolean.
    if (!isSchemaValue(*m_store, node)) return std::string("the location holds no schema");
    return Target{node, nodeBase};
}

bool SchemaResources::isLocalResource(std::string_view uri) const
{
    // Only the fragment is dropped; the rest must match a registered URI exactly.
    return m_resources.count(withoutFragment(uri)) != 0;
}

const std::string& SchemaResources::baseOf(NodeId node) const
{
    auto it = m_base.find(node);
    // Nodes never recorded by scan fall back to the root's base.
    return it == m_base.end() ? m_rootBase : it->second;
}

const std::string* SchemaResources::knownBase(NodeId node) const
{
    auto it = m_base.find(node);
    return it == m_base.end() ? nullptr : &it->second;
}

// The key is built from the node's own base, so a same-named dynamic anchor on another node of
// that resource gives false.
bool SchemaResources::hasDynamicAnchor(NodeId node, std::string_view name) const
{
    auto it = m_dynamicAnchors.find(baseOf(node) + "#" + std::string(name));
    return it != m_dynamicAnchors.end() && it->second == node;
}

std::optional<NodeId> SchemaResources::dynamicAnchor(std::string_view resourceUri, std::string_view name) const
{
    // The caller passes the resource URI without a fragment; otherwise the key cannot match.
    auto it = m_dynamicAnchors.find(std::string(resourceUri) + "#" + std::string(name));
    if (it == m_dynamicAnchors.end()) return std::nullopt;
    return it->second;
}

} // namespace zendrel
