/*
 * Walks every container of the document in pre-order while tracking the base URI in scope. It
 * collects warnings for $ref or $dynamicRef values that point outside the document, and for
 * $vocabulary keys outside the standard vocabulary prefixes. WarningList keeps each text once, in
 * first-found order. Without SchemaResources, every reference not starting with '#' counts as
 * remote and the base stays kDefaultBase.
 */
#include "analysis/validation/schema_warnings.h"

#include "analysis/validation/uri_reference.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace zendrel {

namespace {

// Matched as prefixes, so any vocabulary URI under either path counts as standard.
constexpr std::string_view kStandardVocabularies[] = {"https://json-schema.org/draft/2020-12/vocab/",
                                                      "https://json-schema.org/draft/2019-09/vocab/"};

class WarningList {
public:
    void add(std::string text)
    {
        // A repeated text is dropped; the first occurrence keeps its position.
        if (m_seen.insert(text).second) m_texts.push_back(std::move(text));
    }
    // Moves the texts out, leaving the list empty.
    std::vector<std::string> take() { return std::move(m_texts); }

private:
    std::vector<std::string> m_texts;
    std::unordered_set<std::string> m_seen;
};

bool isRemote(std::string_view reference, const std::string& base, const SchemaResources* resources)
{
    // A fragment-only reference always stays in the current resource. Otherwise it is resolved, so
    // "other.json" under base "zendrel:/schema.json" is local only if some $id resolves to
    // "zendrel:/other.json".
    if (!reference.empty() && reference[0] == '#') return false;
    return !resources || !resources->isLocalResource(resolveUri(base, reference));
}

void examine(const DocumentStore& store, NodeId object, const std::string& base, const SchemaResources* resources,
             WarningList& warnings)
{
    // A $ref that is not a string is not reported.
    if (auto ref = store.member(object, "$ref"); ref && store.kind(*ref) == ValueKind::String) {
        if (isRemote(store.string(*ref), base, resources))
            warnings.add("Remote $ref not resolved (validation is offline): " + std::string(store.string(*ref)));
    }
    if (auto ref = store.member(object, "$dynamicRef"); ref && store.kind(*ref) == ValueKind::String) {
        if (isRemote(store.string(*ref), base, resources))
            warnings.add("Remote $dynamicRef not resolved (validation is offline): " + std::string(store.string(*ref)));
    }
    // Only a plain object's keys are read as vocabulary URIs; their values are ignored.
    if (auto vocabulary = store.member(object, "$vocabulary"); vocabulary && store.isPlainObject(*vocabulary)) {
        for (std::size_t i = 0; i < store.size(*vocabulary); ++i) {
            std::string_view uri = store.key(store.child(*vocabulary, i));
            bool standard = std::any_of(std::begin(kStandardVocabularies), std::end(kStandardVocabularies),
                                        [&](std::string_view prefix) { return uri.substr(0, prefix.size()) == prefix; });
            if (!standard) warnings.add("Custom vocabulary may not be enforced offline: " + std::string(uri));
        }
    }
}

} // namespace

std::vector<std::string> schemaWarnings(const DocumentStore& store, const SchemaResources* resources)
{
    WarningList warnings;
    const std::string rootBase = resources ? resources->baseOf(store.root()) : std::string(SchemaResources::kDefaultBase);
    // Pre-order: an object is examined before anything inside it.
    std::vector<std::pair<NodeId, std::string>> pending{{store.root(), rootBase}};
    while (!pending.empty()) {
        auto [node, base] = std::move(pending.back());
        pending.pop_back();
        // Scalars are skipped; arrays are descended into but not examined.
        if (!store.isContainer(node)) continue;
        if (store.isPlainObject(node)) {
            // Nodes outside subschema positions inherit the base of the container that pushed
            // them.
            if (const std::string* known = resources ? resources->knownBase(node) : nullptr) base = *known;
            examine(store, node, base, resources, warnings);
        }
        // Reverse push makes children pop in document order, keeping warnings in depth-first
        // order.
        for (std::size_t i = store.size(node); i-- > 0;) pending.emplace_back(store.child(node, i), base);
    }
    return warnings.take();
}

} // namespace zendrel
