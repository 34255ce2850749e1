#pragma once
// The identifiers of a schema document: its schema resources ($id), anchors and dynamic anchors,
// the base URI in scope at every subschema, and the resolution of references against them.
// Nothing outside the document is ever looked up.

#include "core/document_store.h"
#include "core/result.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace zendrel {

// Calls `visit(keyword, member, child)` for every subschema that an applicator keyword of the
// object `node` holds directly; `member` is the name or index below the keyword ("" for a single
// subschema). Keywords whose value has the wrong shape are skipped.
void forEachSubschema(const DocumentStore& store, NodeId node,
                      const std::function<void(std::string_view keyword, std::string member, NodeId child)>& visit);

class SchemaResources {
public:
    // The base URI of a schema without an `$id` at its root (never fetched, never shown).
    static constexpr std::string_view kDefaultBase = "zendrel:/schema.json";

    // Scans every subschema; fails when two subschemas declare the same identifier.
    static Result<SchemaResources, std::string> scan(const DocumentStore& store);

    struct Target {
        NodeId node;
        std::string base;
    };
    // Resolves `reference` written where `base` is in scope; the failure text names the reference.
    std::variant<Target, std::string> resolve(std::string_view base, std::string_view reference) const;
    // Whether the URI (its fragment ignored) is the root's or an `$id` inside the document.
    bool isLocalResource(std::string_view uri) const;
    // The base URI in scope at a subschema; the root's base for a node outside any subschema.
    const std::string& baseOf(NodeId node) const;
    // The base URI of a node in a subschema position; nullptr for any other node.
    const std::string* knownBase(NodeId node) const;
    // Whether `node` declares `$dynamicAnchor` with this name.
    bool hasDynamicAnchor(NodeId node, std::string_view name) const;
    // The subschema of the `$dynamicAnchor` named `name` in the resource with this URI, if any.
    std::optional<NodeId> dynamicAnchor(std::string_view resourceUri, std::string_view name) const;
    const std::unordered_map<std::string, NodeId>& resources() const { return m_resources; }
    // "{resource uri}#{name}" -> subschema, for every `$dynamicAnchor`.
    const std::unordered_map<std::string, NodeId>& dynamicAnchors() const { return m_dynamicAnchors; }

private:
    explicit SchemaResources(const DocumentStore& store) : m_store(&store) {}
    std::optional<std::string> add(std::unordered_map<std::string, NodeId>& map, std::string uri, NodeId node);

    const DocumentStore* m_store;
    std::string m_rootBase;
    std::unordered_map<NodeId, std::string> m_base;
    std::unordered_map<std::string, NodeId> m_resources;
    std::unordered_map<std::string, NodeId> m_anchors;
    std::unordered_map<std::string, NodeId> m_dynamicAnchors;
};

// Decodes a JSON Pointer ("/a/b~1c") into its unescaped reference tokens; nullopt if malformed.
std::optional<std::vector<std::string>> jsonPointerTokens(std::string_view pointer);

} // namespace zendrel
