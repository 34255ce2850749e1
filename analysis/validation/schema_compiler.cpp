/*
 * Turns a schema document into a flat CompiledSchema whose nodes, keywords, children, texts,
 * segments, regexes, enum entries and references sit in shared vectors addressed by index.
 * compileSchema scans the resources, gathers warnings and checks that the root is an object or
 * boolean before running a Compiler. The Compiler gives each schema value a SchemaId the first
 * time a subschema or reference reaches it, queues it as Work and compiles queued work in drain,
 * so each value compiles once and reference cycles end. After the root, each $dynamicAnchor target
 * is compiled and listed under its resource. The first structural error stops compilation and
 * becomes the failure text, which locates the error by a pointer built from location steps.
 */
#include "analysis/validation/schema_compiler.h"

#include "analysis/validation/schema_resources.h"
#include "analysis/validation/schema_warnings.h"
#include "analysis/validation/value_equality.h"
#include "core/text_forms.h"
#include "core/wtf8.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>

namespace zendrel {

namespace {

// Longer const and enum values are cut in problem texts, so 10000 problems stay small.
constexpr std::size_t kMessageJsonLimit = 1000;

std::string messageJson(const DocumentStore& store, NodeId node)
{
    std::string text = jsonText(store, node);
    // Length is measured in UTF-16 units. A longer text is cut to 999 units plus an ellipsis, 1000
    // units in all.
    if (wtf8::utf16Length(text) <= kMessageJsonLimit) return text;
    return wtf8::cutUtf16(text, kMessageJsonLimit - 1) + "\u2026";
}

std::optional<std::uint8_t> typeBit(std::string_view name)
{
    if (name == "object") return kTypeObject;
    if (name == "array") return kTypeArray;
    if (name == "string") return kTypeString;
    if (name == "number") return kTypeNumber;
    if (name == "integer") return kTypeInteger;
    if (name == "boolean") return kTypeBoolean;
    if (name == "null") return kTypeNull;
    // Unknown type names make typeKeyword fail.
    return std::nullopt;
}

class Compiler {
public:
    Compiler(std::shared_ptr<const DocumentStore> store, const SchemaResources& resources)
        : m_store(*store), m_resources(resources), m_out(std::make_shared<CompiledSchema>())
    {
        // m_store was bound to the document before this move. Keeping the shared pointer in the
        // output keeps the document alive as long as the compiled schema.
        m_out->store = std::move(store);
    }

    std::string run()
    {
        // The root's location starts at "#", and every other location step hangs below a root
        // step.
        m_out->root = schemaFor(m_store.root(), m_resources.baseOf(m_store.root()), location(kNone, "#"));
        drain();
        // Every $dynamicAnchor of every resource is a possible target of a dynamic reference.
        std::map<std::string, NodeId> anchors(m_resources.dynamicAnchors().begin(), m_resources.dynamicAnchors().end());
        for (const auto& [uri, node] : anchors) {
            if (!m_failure.empty()) break;
            // The part before the last '#' names the resource and the part after it names the
            // anchor. For example, "s.json#node" gives resource "s.json" and name "node".
            std::size_t hash = uri.rfind('#');
            std::uint32_t resource = resourceIndex(uri.substr(0, hash));
            SchemaId id = schemaFor(node, m_resources.baseOf(node), location(kNone, uri));
            m_out->resources[resource].dynamicAnchors.emplace_back(dynamicName(uri.substr(hash + 1)), id);
            drain();
        }
        // Counts the distinct dynamic names, including those taken from $dynamicRef fragments.
        m_out->dynamicAnchorNames = static_cast<std::uint32_t>(m_dynamicNames.size());
        return m_failure;
    }

    // Moves the output out, leaving m_out empty. compileSchema calls it only after run returned no
    // failure.
    std::shared_ptr<const CompiledSchema> take() { return std::move(m_out); }

private:
    // One queued schema value: its node, its reserved id, its location step for error texts and
    // the base URI used to resolve its references.
    struct Work {
        NodeId node;
        SchemaId id;
        std::uint32_t location; // in m_locations
        std::string base;
    };
    // Locations for error texts, kept as steps so a deep schema costs no quadratic copying.
    struct LocationStep {
        std::uint32_t parent;
        std::string text;
    };

    // A parent of kNone makes this a root step.
    std::uint32_t location(std::uint32_t parent, std::string text)
    {
        m_locations.push_back({parent, std::move(text)});
        return static_cast<std::uint32_t>(m_locations.size() - 1);
    }

    std::string locationText(std::uint32_t step) const
    {
        std::vector<const std::string*> pieces;
        // Walks from the step to its root, then joins the pieces root first. For example, steps
        // "#", "/properties/a", "/items" give "#/properties/a/items".
        for (; step != kNone; step = m_locations[step].parent) pieces.push_back(&m_locations[step].text);
        std::string text;
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) text += **it;
        return text;
    }

    void drain()
    {
        // Work is taken from the back, so the most recently queued schema compiles next. Nothing
        // more compiles after a failure.
        while (!m_pending.empty() && m_failure.empty()) {
            Work work = std::move(m_pending.back());
            m_pending.pop_back();
            compileNode(work);
        }
    }

    SchemaId schemaFor(NodeId node, const std::string& base, std::uint32_t at)
    {
        // The node slot is reserved now and filled by compileNode later, so a reference to a
        // schema not yet compiled already has its id. The first base and location to reach a value
        // are the ones it keeps.
        if (auto it = m_ids.find(node); it != m_ids.end()) return it->second;
        auto id = static_cast<SchemaId>(m_out->nodes.size());
        m_out->nodes.emplace_back();
        m_ids.emplace(node, id);
        m_pending.push_back({node, id, at, base});
        return id;
    }

    std::uint32_t resourceIndex(const std::string& uri)
    {
        // One resource entry per distinct base URI, numbered in first-seen order.
        auto [it, added] = m_resourceIds.emplace(uri, static_cast<std::uint32_t>(m_out->resources.size()));
        if (added) m_out->resources.push_back({uri, {}});
        return it->second;
    }

    std::uint32_t dynamicName(const std::string& name)
    {
        // Dense ids in first-seen order. A repeated name returns its existing id.
        return m_dynamicNames.emplace(name, static_cast<std::uint32_t>(m_dynamicNames.size())).first->second;
    }

    SegmentId segment(std::string_view raw)
    {
        std::string encoded = fragmentSegment(raw);
        // Segments are stored once in encoded form and shared by every keyword that uses the same
        // name.
        auto [it, added] = m_segmentIds.emplace(encoded, static_cast<SegmentId>(m_out->segments.size()));
        if (added) m_out->segments.push_back(std::move(encoded));
        return it->second;
    }

    // Texts are not shared. Each call appends a new entry and returns its index.
    std::uint32_t text(std::string value)
    {
        m_out->texts.push_back(std::move(value));
        return static_cast<std::uint32_t>(m_out->texts.size() - 1);
    }

    bool fail(const Work& work, std::string_view keyword, std::string_view what)
    {
        // Only the first failure is kept. Returning false lets callers write "return fail(...)".
        // The result reads like: Invalid schema at #/properties/a: "minItems" must be a
        // non-negative integer.
        if (!m_failure.empty()) return false;
        m_failure = "Invalid schema at " + locationText(work.location) + ": ";
        m_failure += keyword.empty() ? std::string(what) : "\"" + std::string(keyword) + "\" " + std::string(what);
        return false;
    }

    std::uint32_t childLocation(const Work& work, std::string_view keyword, std::string_view member, bool hasMember)
    {
        std::string text = "/" + fragmentSegment(keyword);
        if (hasMember) text += "/" + fragmentSegment(member);
        return location(work.location, std::move(text));
    }

    std::optional<SchemaId> subschema(const Work& work, NodeId value, std::string_view keyword,
                                      std::string_view member = {}, bool hasMember = false)
    {
        ValueKind kind = m_store.kind(value);
        if (kind != ValueKind::Object && kind != ValueKind::Boolean) {
            fail(work, keyword, "must hold a schema (an object or a boolean)");
            return std::nullopt;
        }
        // A value that SchemaResources knows a base for keeps that base. Any other value inherits
        // the base of the schema it sits in.
        const std::string* known = m_resources.knownBase(value);
        return schemaFor(value, known ? *known : work.base, childLocation(work, keyword, member, hasMember));
    }

    std::optional<std::uint64_t> count(const Work& work, NodeId value, std::string_view keyword)
    {
        if (m_store.kind(value) == ValueKind::Number) {
            double d = m_store.number(value);
            // 2.0 gives 2, while 2.5 and -1 fail. Values from 1.8e19 up are clamped to UINT64_MAX
            // instead of being cast, which also covers values beyond the 64-bit range.
            if (d >= 0 && std::floor(d) == d) return d >= 1.8e19 ? UINT64_MAX : static_cast<std::uint64_t>(d);
        }
        fail(work, keyword, "must be a non-negative integer");
        return std::nullopt;
    }

    // A non-empty array of schemas, as children of the keyword.
    bool schemaArray(const Work& work, NodeId value, std::string_view keyword, CompiledKeyword& out)
    {
        if (m_store.kind(value) != ValueKind::Array || m_store.size(value) == 0)
            return fail(work, keyword, "must be a non-empty array of schemas");
        std::vector<SchemaChild> children;
        for (std::size_t i = 0; i < m_store.size(value); ++i) {
            std::string index = std::to_string(i);
            auto id = subschema(work, m_store.child(value, i), keyword, index, true);
            if (!id) return false;
            // Each child's segment is its array index, so allOf's second schema is located at
            // "/allOf/1".
            children.push_back({*id, segment(index)});
        }
        appendChildren(out, children);
        return true;
    }

    // An object of schemas; patterns compile their member names.
    bool schemaMap(const Work& work, NodeId value, std::string_view keyword, CompiledKeyword& out, bool patterns)
    {
        if (m_store.kind(value) != ValueKind::Object) return fail(work, keyword, "must be an object of schemas");
        std::vector<SchemaChild> children;
        for (std::size_t i = 0; i < m_store.size(value); ++i) {
            NodeId member = m_store.child(value, i);
            std::string name(m_store.key(member));
            auto id = subschema(work, member, keyword, name, true);
            if (!id) return false;
            // The member name is also kept as a text, which dependentSchemas and properties read
            // back at evaluation.
            SchemaChild child{*id, segment(name), text(name)};
            if (patterns) {
                // With patterns set, each member name is compiled as a regular expression, and its
                // index is stored in the child.
                auto regex = compileRegex(work, keyword, name);
                if (!regex) return false;
                child.regex = *regex;
            }
            children.push_back(child);
        }
        appendChildren(out, children);
        return true;
    }

    void appendChildren(CompiledKeyword& out, const std::vector<SchemaChild>& children)
    {
        // A keyword's children lie contiguously at [first, first + count) in the shared children
        // vector.
        out.first = static_cast<std::uint32_t>(m_out->children.size());
        out.count = static_cast<std::uint32_t>(children.size());
        m_out->children.insert(m_out->children.end(), children.begin(), children.end());
    }

    std::optional<std::uint32_t> compileRegex(const Work& work, std::string_view keyword, std::string_view pattern)
    {
        auto regex = SchemaRegex::compile(pattern);
        if (!regex) {
            fail(work, keyword, "holds an invalid regular expression \"" + std::string(pattern) + "\" (" + regex.error() + ")");
            return std::nullopt;
        }
        m_out->regexes.push_back(regex.value());
        return static_cast<std::uint32_t>(m_out->regexes.size() - 1);
    }

    bool stringArray(const Work& work, NodeId value, std::string_view keyword, std::uint32_t& first, std::uint32_t& n)
    {
        if (m_store.kind(value) != ValueKind::Array) return fail(work, keyword, "must be an array of strings");
        // The strings lie contiguously in texts from first onward. Items appended before a
        // non-string item stay in texts when the call fails.
        first = static_cast<std::uint32_t>(m_out->texts.size());
        n = static_cast<std::uint32_t>(m_store.size(value));
        for (std::size_t i = 0; i < n; ++i) {
            NodeId item = m_store.child(value, i);
            if (m_store.kind(item) != ValueKind::String) return fail(work, keyword, "must be an array of strings");
            m_out->texts.emplace_back(m_store.string(item));
        }
        return true;
    }

    bool reference(const Work& work, NodeId value, Keyword kind, CompiledKeyword& out)
    {
        std::string_view name = kind == Keyword::Ref ? "$ref" : "$dynamicRef";
        if (m_store.kind(value) != ValueKind::String) return fail(work, name, "must be a string");
        SchemaReference ref;
        ref.text = std::string(m_store.string(value));
        // A reference that cannot be resolved does not fail the compile. Its reason is kept in
        // ref.failure instead.
        auto target = m_resources.resolve(work.base, ref.text);
        if (auto* found = std::get_if<SchemaResources::Target>(&target)) {
            // The location of the target is the reference as written. For example, "#/$defs/a"
            // gives "#/$defs/a", and an empty reference gives "#".
            ref.target = schemaFor(found->node, found->base, location(kNone, withoutBase(ref.text)));
            std::size_t hash = ref.text.find('#');
            std::string fragment = hash == std::string::npos ? std::string() : ref.text.substr(hash + 1);
            // A dynamic name is attached only when the fragment is a plain name (not a pointer
            // starting with '/') and the target holds a $dynamicAnchor with that name.
            if (kind == Keyword::DynamicRef && !fragment.empty() && fragment[0] != '/'
                && m_resources.hasDynamicAnchor(found->node, fragment))
                ref.dynamicName = dynamicName(fragment);
        } else {
            ref.failure = "Cannot resolve " + std::string(name) + " \"" + ref.text + "\": " + std::get<std::string>(target) + ".";
        }
        out.index = static_cast<std::uint32_t>(m_out->references.size());
        m_out->references.push_back(std::move(ref));
        return true;
    }

    static std::string withoutBase(const std::string& reference) { return reference.empty() ? "#" : reference; }

    bool typeKeyword(const Work& work, NodeId value, CompiledKeyword& out)
    {
        std::vector<NodeId> names;
        if (m_store.kind(value) == ValueKind::String) {
            names.push_back(value);
        } else if (m_store.kind(value) == ValueKind::Array && m_store.size(value) > 0) {
            for (std::size_t i = 0; i < m_store.size(value); ++i) names.push_back(m_store.child(value, i));
        } else {
            return fail(work, "type", "must be a type name or a non-empty array of type names");
        }
        // The type names are also kept as texts, in schema order, for checkType's message. types
        // gathers one bit per name.
        out.first = static_cast<std::uint32_t>(m_out->texts.size());
        for (NodeId name : names) {
            auto bit = m_store.kind(name) == ValueKind::String ? typeBit(m_store.string(name)) : std::nullopt;
            if (!bit) return fail(work, "type", "names an unknown type");
            out.types |= *bit;
            m_out->texts.emplace_back(m_store.string(name));
        }
        out.count = static_cast<std::uint32_t>(names.size());
        return true;
    }

    bool enumKeyword(const Work& work, NodeId value, CompiledKeyword& out)
    {
        if (m_store.kind(value) != ValueKind::Array) return fail(work, "enum", "must be an array");
        std::vector<EnumEntry> entries;
        for (std::size_t i = 0; i < m_store.size(value); ++i) {
            NodeId item = m_store.child(value, i);
            // Hashes are computed here without a cancel flag.
            entries.push_back({valueHash(m_store, item), item});
        }
        // The stable sort keeps array order among values with equal hashes, and equal_range in
        // checkConstOrEnum relies on this hash order.
        std::stable_sort(entries.begin(), entries.end(), [](const EnumEntry& x, const EnumEntry& y) { return x.hash < y.hash; });
        out.first = static_cast<std::uint32_t>(m_out->enumEntries.size());
        out.count = static_cast<std::uint32_t>(entries.size());
        m_out->enumEntries.insert(m_out->enumEntries.end(), entries.begin(), entries.end());
        // index keeps the whole enum array node, while message keeps its possibly shortened JSON
        // text.
        out.index = value;
        out.message = text(messageJson(m_store, value));
        return true;
    }

    bool dependentRequired(const Work& work, NodeId value, CompiledKeyword& out)
    {
        if (m_store.kind(value) != ValueKind::Object) return fail(work, "dependentRequired", "must be an object of string arrays");
        std::vector<SchemaChild> children;
        for (std::size_t i = 0; i < m_store.size(value); ++i) {
            NodeId member = m_store.child(value, i);
            SchemaChild child;
            // Each child's text is the trigger name, and its first/count range holds the names
            // that trigger requires.
            child.text = text(std::string(m_store.key(member)));
            if (!stringArray(work, member, "dependentRequired", child.first, child.count)) return false;
            children.push_back(child);
        }
        appendChildren(out, children);
        return true;
    }

    bool number(const Work& work, NodeId value, std::string_view keyword, CompiledKeyword& out)
    {
        if (m_store.kind(value) != ValueKind::Number) return fail(work, keyword, "must be a number");
        out.number = m_store.number(value);
        return true;
    }

    // Reads one member of a schema object into `out`; false on a structural error.
    bool keyword(const Work& work, std::string_view key, NodeId value, std::vector<CompiledKeyword>& out);
    void compileNode(const Work& work);

    const DocumentStore& m_store;
    const SchemaResources& m_resources;
    std::shared_ptr<CompiledSchema> m_out;
    std::unordered_map<NodeId, SchemaId> m_ids;
    std::vector<Work> m_pending;
    std::vector<LocationStep> m_locations;
    std::unordered_map<std::string, SegmentId> m_segmentIds;
    std::unordered_map<std::string, std::uint32_t> m_resourceIds;
    std::unordered_map<std::string, std::uint32_t> m_dynamicNames;
    std::string m_failure;
};

bool Compiler::keyword(const Work& work, std::string_view key, NodeId value, std::vector<CompiledKeyword>& out)
{
    CompiledKeyword k;
    // Every keyword compiled from this member shares the encoded segment of its key, which the
    // lambdas below fill in.
    k.segment = segment(key);
    auto single = [&](Keyword kind) {
        auto id = subschema(work, value, key);
        if (!id) return false;
        k.kind = kind;
        k.a = *id;
        out.push_back(k);
        return true;
    };
    auto limit = [&](Keyword kind) {
        auto n = count(work, value, key);
        if (!n) return false;
        k.kind = kind;
        k.limit = *n;
        out.push_back(k);
        return true;
    };
    auto numeric = [&](Keyword kind) {
        k.kind = kind;
        if (!number(work, value, key, k)) return false;
        out.push_back(k);
        return true;
    };
    auto list = [&](Keyword kind) {
        k.kind = kind;
        if (!schemaArray(work, value, key, k)) return false;
        out.push_back(k);
        return true;
    };
    auto map = [&](Keyword kind, bool patterns) {
        k.kind = kind;
        if (!schemaMap(work, value, key, k, patterns)) return false;
        out.push_back(k);
        return true;
    };

    if (key == "$ref" || key == "$dynamicRef") {
        k.kind = key == "$ref" ? Keyword::Ref : Keyword::DynamicRef;
        if (!reference(work, value, k.kind, k)) return false;
        out.push_back(k);
        return true;
    }
    if (key == "$id" || key == "$anchor" || key == "$dynamicAnchor") {
        // Anchors and ids are only checked to be strings here and compile to no keyword.
        return m_store.kind(value) == ValueKind::String || fail(work, key, "must be a string");
    }
    if (key == "$defs") {
        CompiledKeyword ignored;
        // Definitions are queued for compilation, so a structural error inside an unused
        // definition still fails. Their child entries are appended, but no keyword refers to them.
        return schemaMap(work, value, key, ignored, false);
    }
    if (key == "type") {
        k.kind = Keyword::Type;
        if (!typeKeyword(work, value, k)) return false;
        out.push_back(k);
        return true;
    }
    if (key == "const") {
        k.kind = Keyword::Const;
        k.index = value;
        k.message = text(messageJson(m_store, value));
        out.push_back(k);
        return true;
    }
    if (key == "enum") {
        k.kind = Keyword::Enum;
        if (!enumKeyword(work, value, k)) return false;
        out.push_back(k);
        return true;
    }
    if (key == "not") return single(Keyword::Not);
    if (key == "allOf") return list(Keyword::AllOf);
    if (key == "anyOf") return list(Keyword::AnyOf);
    if (key == "oneOf") return list(Keyword::OneOf);
    if (key == "if" || key == "then" || key == "else") {
        // Only queues the subschemas. A "then" or "else" without "if" compiles but takes no part
        // in evaluation.
        return subschema(work, value, key).has_value(); // gathered into one keyword by compileNode
    }
    if (key == "required") {
        k.kind = Keyword::Required;
        if (!stringArray(work, value, key, k.first, k.count)) return false;
        out.push_back(k);
        return true;
    }
    if (key == "minProperties") return limit(Keyword::MinProperties);
    if (key == "maxProperties") return limit(Keyword::MaxProperties);
    if (key == "propertyNames") return single(Keyword::PropertyNames);
    if (key == "dependentRequired") {
        k.kind = Keyword::DependentRequired;
        if (!dependentRequired(work, value, k)) return false;
        out.push_back(k);
        return true;
    }
    if (key == "dependentSchemas") return map(Keyword::DependentSchemas, false);
    if (key == "properties") return map(Keyword::Properties, false);
    if (key == "patternProperties") return map(Keyword::PatternProperties, true);
    if (key == "additionalProperties") return single(Keyword::AdditionalProperties);
    if (key == "maxItems") return limit(Keyword::MaxItems);
    if (key == "minItems") return limit(Keyword::MinItems);
    if (key == "uniqueItems") {
        if (m_store.kind(value) != ValueKind::Boolean) return fail(work, key, "must be a boolean");
        // "uniqueItems": false adds no keyword.
        if (!m_store.boolean(value)) return true;
        k.kind = Keyword::UniqueItems;
        out.push_back(k);
        return true;
    }
    if (key == "prefixItems") return list(Keyword::PrefixItems);
    if (key == "items") {
        if (m_store.kind(value) == ValueKind::Array)
            return fail(work, key, "must be a schema (draft 2020-12 writes the array form as \"prefixItems\")");
        return single(Keyword::Items);
    }
    if (key == "contains") return single(Keyword::Contains);
    // Only validated here. compileNode copies the values onto the contains keyword, and without
    // contains they have no effect.
    if (key == "minContains" || key == "maxContains") return count(work, value, key).has_value();
    if (key == "minimum") return numeric(Keyword::Minimum);
    if (key == "maximum") return numeric(Keyword::Maximum);
    if (key == "exclusiveMinimum") return numeric(Keyword::ExclusiveMinimum);
    if (key == "exclusiveMaximum") return numeric(Keyword::ExclusiveMaximum);
    if (key == "multipleOf") {
        k.kind = Keyword::MultipleOf;
        if (!number(work, value, key, k)) return false;
        // Rejects 0, negative numbers, NaN (which fails the > 0 test) and infinity.
        if (!(k.number > 0) || !std::isfinite(k.number)) return fail(work, key, "must be a number above 0");
        k.divisor = decimalOf(k.number);
        out.push_back(k);
        return true;
    }
    if (key == "minLength") return limit(Keyword::MinLength);
    if (key == "maxLength") return limit(Keyword::MaxLength);
    if (key == "pattern") {
        if (m_store.kind(value) != ValueKind::String) return fail(work, key, "must be a string");
        auto regex = compileRegex(work, key, m_store.string(value));
        if (!regex) return false;
        k.kind = Keyword::Pattern;
        k.index = *regex;
        out.push_back(k);
        return true;
    }
    if (key == "format") {
        if (m_store.kind(value) != ValueKind::String) return fail(work, key, "must be a string");
        auto format = formatByName(m_store.string(value));
        // Unknown format names count as annotations and add no keyword.
        if (!format) return true; // not asserted
        k.kind = Keyword::Format;
        k.index = static_cast<std::uint32_t>(*format);
        k.message = text(std::string(m_store.string(value)));
        out.push_back(k);
        return true;
    }
    if (key == "unevaluatedItems") return single(Keyword::UnevaluatedItems);
    if (key == "unevaluatedProperties") return single(Keyword::UnevaluatedProperties);
    return true; // annotations and unknown keywords are not evaluated
}

// A boolean becomes a True or False node with no keywords. An object compiles its members in
// document order, then gathers if/then/else into one keyword, fills in values that depend on
// sibling members, and stores its keywords sorted by kind.
void Compiler::compileNode(const Work& work)
{
    SchemaNode node;
    node.resource = resourceIndex(work.base);
    ValueKind kind = m_store.kind(work.node);
    if (kind == ValueKind::Boolean) {
        node.kind = m_store.boolean(work.node) ? SchemaNode::Kind::True : SchemaNode::Kind::False;
        m_out->nodes[work.id] = node;
        return;
    }
    if (kind != ValueKind::Object) {
        fail(work, "", "the value is not a schema");
        return;
    }
    std::vector<CompiledKeyword> keywords;
    for (std::size_t i = 0; i < m_store.size(work.node); ++i) {
        NodeId member = m_store.child(work.node, i);
        // The first member that fails stops this node, and its slot stays as reserved.
        if (!keyword(work, m_store.key(member), member, keywords)) return;
    }
    auto member = [&](std::string_view key) { return m_store.member(work.node, key); };
    if (auto ifValue = member("if")) {
        CompiledKeyword k;
        k.kind = Keyword::IfThenElse;
        k.segment = segment("if");
        k.segment2 = segment("then");
        k.segment3 = segment("else");
        // keyword() already passed "if", "then" and "else" through subschema, so their ids exist
        // in m_ids.
        k.a = m_ids.at(*ifValue);
        if (auto thenValue = member("then")) k.b = m_ids.at(*thenValue);
        if (auto elseValue = member("else")) k.c = m_ids.at(*elseValue);
        keywords.push_back(k);
    }
    for (CompiledKeyword& k : keywords) {
        if (k.kind == Keyword::Items) {
            // items starts after the prefixItems positions. For example, with 2 prefixItems
            // schemas, items covers index 2 onward.
            if (auto prefix = member("prefixItems")) k.limit = m_store.size(*prefix);
        } else if (k.kind == Keyword::Contains) {
            k.segment2 = segment("minContains");
            k.segment3 = segment("maxContains");
            // keyword() already checked this member with count, and a failure there would have
            // ended this node, so the optional holds a value.
            if (auto minimum = member("minContains")) k.hasLimit = true, k.limit = *count(work, *minimum, "minContains");
            if (auto maximum = member("maxContains")) k.hasLimit2 = true, k.limit2 = *count(work, *maximum, "maxContains");
        }
        node.unevaluated |= k.kind == Keyword::UnevaluatedItems || k.kind == Keyword::UnevaluatedProperties;
        // assertionsOnly keeps its starting value only while no keyword of the node is an
        // applicator.
        node.assertionsOnly &= !isApplicator(k.kind);
    }
    // Sorting by kind puts keywords in the order keywordName lists them. unevaluatedItems and
    // unevaluatedProperties therefore run after every keyword that marks items or properties, and
    // a stable sort keeps member order within one kind.
    std::stable_sort(keywords.begin(), keywords.end(),
                     [](const CompiledKeyword& x, const CompiledKeyword& y) { return x.kind < y.kind; });
    node.firstKeyword = static_cast<std::uint32_t>(m_out->keywords.size());
    node.keywordCount = static_cast<std::uint32_t>(keywords.size());
    m_out->keywords.insert(m_out->keywords.end(), keywords.begin(), keywords.end());
    m_out->nodes[work.id] = node;
}

} // namespace

std::string fragmentSegment(std::string_view raw)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : raw) {
        // JSON Pointer escapes come first: "~" becomes "~0" and "/" becomes "~1". Other bytes
        // outside letters, digits and the listed punctuation are percent-encoded in uppercase hex.
        // For example, "a/b" becomes "a~1b" and "a b" becomes "a%20b".
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                 || std::string_view("-._!$&'()*+,;=:@?").find(char(c)) != std::string_view::npos)
            out += char(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool isApplicator(Keyword k)
{
    switch (k) {
    case Keyword::Ref: case Keyword::DynamicRef: case Keyword::Not: case Keyword::AllOf: case Keyword::AnyOf:
    case Keyword::OneOf: case Keyword::IfThenElse: case Keyword::PropertyNames: case Keyword::DependentSchemas:
    case Keyword::Properties: case Keyword::PatternProperties: case Keyword::AdditionalProperties:
    case Keyword::PrefixItems: case Keyword::Items: case Keyword::Contains: case Keyword::UnevaluatedItems:
    case Keyword::UnevaluatedProperties:
        return true;
    default:
        return false;
    }
}

std::string_view keywordName(Keyword keyword)
{
    static constexpr std::string_view names[] = {
        "$ref", "$dynamicRef", "type", "const", "enum", "not", "allOf", "anyOf", "oneOf", "if", "required",
        "minProperties", "maxProperties", "propertyNames", "dependentRequired", "dependentSchemas", "properties",
        "patternProperties", "additionalProperties", "maxItems", "minItems", "uniqueItems", "prefixItems", "items",
        "contains", "minimum", "maximum", "exclusiveMinimum", "exclusiveMaximum", "multipleOf", "minLength",
        "maxLength", "pattern", "format", "unevaluatedItems", "unevaluatedProperties"};
    // Indexed by the keyword's numeric value, so the array must follow the order of Keyword's
    // enumerators. IfThenElse prints as "if".
    return names[static_cast<std::size_t>(keyword)];
}

SchemaCompilation compileSchema(std::shared_ptr<const DocumentStore> store)
{
    SchemaCompilation result;
    auto resources = SchemaResources::scan(*store);
    // Warnings are gathered even when scanning fails, in which case no resources are passed.
    result.warnings = schemaWarnings(*store, resources ? &resources.value() : nullptr);
    if (!resources) {
        result.failure = resources.error();
        return result;
    }
    ValueKind rootKind = store->kind(store->root());
    if (rootKind != ValueKind::Object && rootKind != ValueKind::Boolean) {
        result.failure = "A schema must be a JSON object or a boolean";
        return result;
    }
    Compiler compiler(std::move(store), resources.value());
    result.failure = compiler.run();
    // A schema is handed out only when compilation produced no failure text.
    if (result.failure.empty()) result.schema = compiler.take();
    return result;
}

} // namespace zendrel
