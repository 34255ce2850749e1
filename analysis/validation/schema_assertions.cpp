// The assertion keywords of the evaluator: each tests the value of its frame and, when the frame
// collects, records a failure with its problem text.

#include "analysis/validation/schema_evaluator.h"
#include "analysis/validation/value_equality.h"
#include "core/number_text.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace zendrel {

namespace {

// Counts every byte that is not a continuation byte (10xxxxxx), so each encoded code point counts
// once. "é" (two bytes) counts 1, and a four-byte character counts 1 rather than two UTF-16 units.
std::uint64_t codePointCount(std::string_view wtf8)
{
    std::uint64_t n = 0;
    for (unsigned char c : wtf8) n += (c & 0xC0) != 0x80;
    return n;
}

// Infinity and NaN are not integers. 2.0 passes and 2.5 fails.
bool isInteger(double d) { return std::isfinite(d) && std::floor(d) == d; }

} // namespace

// A frame that does not collect is marked invalid here, and the true result tells the caller to
// return without building problem text. For a collecting frame it returns false and the caller
// records the problem.
bool SchemaEvaluator::verdictOnly(std::size_t index)
{
    Frame& f = m_frames[index];
    if (f.collect) return false;
    f.valid = false;
    return true;
}

bool SchemaEvaluator::checkAssertion(std::size_t index, const CompiledKeyword& k)
{
    switch (k.kind) {
    case Keyword::Type: return checkType(index, k);
    case Keyword::Const: case Keyword::Enum: return checkConstOrEnum(index, k);
    case Keyword::Required: case Keyword::MinProperties: case Keyword::MaxProperties: case Keyword::DependentRequired:
        return checkObject(index, k);
    case Keyword::MaxItems: case Keyword::MinItems: case Keyword::UniqueItems: return checkArray(index, k);
    case Keyword::Minimum: case Keyword::Maximum: case Keyword::ExclusiveMinimum: case Keyword::ExclusiveMaximum:
    case Keyword::MultipleOf:
        return checkNumber(index, k);
    // Every kind not listed above goes to checkString: minLength, maxLength, pattern and format.
    default: return checkString(index, k);
    }
}

bool SchemaEvaluator::checkType(std::size_t index, const CompiledKeyword& k)
{
    Instance v = m_frames[index].instance;
    ValueKind kind = kindOf(v);
    bool ok = false;
    switch (kind) {
    case ValueKind::Object: ok = k.types & kTypeObject; break;
    case ValueKind::Array: ok = k.types & kTypeArray; break;
    case ValueKind::String: ok = k.types & kTypeString; break;
    case ValueKind::Boolean: ok = k.types & kTypeBoolean; break;
    case ValueKind::Null: ok = k.types & kTypeNull; break;
    case ValueKind::Number:
        // "integer" accepts any number with an integral value. For example, 3.0 passes and 3.5
        // fails.
        ok = (k.types & kTypeNumber) || ((k.types & kTypeInteger) && isInteger(m_store.number(NodeId(v))));
        break;
    }
    if (ok) return true;
    if (verdictOnly(index)) return false;
    std::string expected;
    // Lists the type names as the schema wrote them. For ["string","null"] the text reads Expected
    // "string", "null".
    for (std::uint32_t i = 0; i < k.count; ++i) expected += (i ? "\", \"" : "") + m_schema.texts[k.first + i];
    record(index, "type", k.segment,
           "Instance type " + quoted(kindName(kind)) + " is invalid. Expected \"" + expected + "\".", m_order++);
    return false;
}

bool SchemaEvaluator::equalsSchemaValue(Instance v, NodeId schemaValue) const
{
    const DocumentStore& schemaStore = *m_schema.store;
    // A property name instance has no node of its own, so it equals only a string schema value
    // with the same text. Other values are compared structurally across the two stores.
    if (v & kNameFlag)
        return schemaStore.kind(schemaValue) == ValueKind::String && schemaStore.string(schemaValue) == stringOf(v);
    return equalValues(m_store, NodeId(v), schemaStore, schemaValue, m_cancel);
}

bool SchemaEvaluator::checkConstOrEnum(std::size_t index, const CompiledKeyword& k)
{
    Instance v = m_frames[index].instance;
    bool ok = false;
    if (k.kind == Keyword::Const) {
        ok = equalsSchemaValue(v, k.index);
    } else if (k.count <= 8) {
        for (std::uint32_t i = 0; i < k.count && !ok; ++i) ok = equalsSchemaValue(v, m_schema.enumEntries[k.first + i].node);
    } else {
        // A large enum is searched by hash, so each value costs one hash and few comparisons.
        std::uint64_t hash = (v & kNameFlag) ? stringValueHash(stringOf(v)) : valueHash(m_store, NodeId(v), m_cancel);
        auto first = m_schema.enumEntries.begin() + k.first, last = first + k.count;
        // The compiler sorted this keyword's entries by hash. equal_range finds the candidates,
        // and each is still confirmed by a full comparison, since different values can share a
        // hash.
        auto range = std::equal_range(first, last, EnumEntry{hash, 0},
                                      [](const EnumEntry& a, const EnumEntry& b) { return a.hash < b.hash; });
        for (auto it = range.first; it != range.second && !ok; ++it) ok = equalsSchemaValue(v, it->node);
    }
    if (ok) return true;
    if (verdictOnly(index)) return false;
    // The JSON text was prepared when the schema compiled and may be cut short with an ellipsis.
    const std::string& json = m_schema.texts[k.message];
    if (k.kind == Keyword::Const)
        record(index, "const", k.segment, "Instance does not match " + json + ".", m_order++);
    else
        record(index, "enum", k.segment, "Instance does not match any of " + json + ".", m_order++);
    return false;
}

bool SchemaEvaluator::checkObject(std::size_t index, const CompiledKeyword& k)
{
    Instance v = m_frames[index].instance;
    // Object keywords pass any value that is not an object.
    if (kindOf(v) != ValueKind::Object) return true;
    NodeId object = NodeId(v);
    std::size_t n = m_store.size(object);
    bool ok = true;
    switch (k.kind) {
    case Keyword::Required: {
        std::size_t keywordIndex = m_frames[index].keyword;
        auto& keys = m_propertyKeys[keywordIndex];
        // Key ids for the required names are looked up once per run and kept in schema order, so
        // problems follow the order of "required". A name absent from the document's key table
        // becomes kNoKey and always counts as missing.
        if (!m_propertyKeysBuilt[keywordIndex]) {
            for (std::uint32_t i = 0; i < k.count; ++i)
                keys.emplace_back(m_store.keys().find(m_schema.texts[k.first + i]).value_or(kNoKey), i);
            m_propertyKeysBuilt[keywordIndex] = true;
        }
        for (const auto& [key, i] : keys) {
            if (key != kNoKey && m_store.member(object, key)) continue;
            ok = false;
            if (verdictOnly(index)) return false;
            // A collecting frame records one problem per missing name, not just the first.
            record(index, "required", k.segment,
                   "Instance does not have required property " + quoted(m_schema.texts[k.first + i]) + ".", m_order++);
        }
        return ok;
    }
    case Keyword::MinProperties:
        if (n >= k.limit) return true;
        if (verdictOnly(index)) return false;
        record(index, "minProperties", k.segment,
               "Instance does not have at least " + std::to_string(k.limit) + " properties.", m_order++);
        return false;
    case Keyword::MaxProperties:
        if (n <= k.limit) return true;
        if (verdictOnly(index)) return false;
        record(index, "maxProperties", k.segment, "Instance has more than " + std::to_string(k.limit) + " properties.",
               m_order++);
        return false;
    default: // DependentRequired
        // For each trigger name present in the object, every listed name that is missing gets its
        // own problem.
        for (std::uint32_t c = 0; c < k.count; ++c) {
            const SchemaChild& child = m_schema.children[k.first + c];
            const std::string& name = m_schema.texts[child.text];
            if (!m_store.member(object, name)) continue;
            for (std::uint32_t r = 0; r < child.count; ++r) {
                const std::string& other = m_schema.texts[child.first + r];
                if (m_store.member(object, other)) continue;
                ok = false;
                if (verdictOnly(index)) return false;
                record(index, "dependentRequired", k.segment,
                       "Instance has " + quoted(name) + " but does not have " + quoted(other) + ".", m_order++);
            }
        }
        return ok;
    }
}

// Returns the earliest index i and sets second to the smallest j whose item equals an earlier one.
// For [1, 2, 1] that gives 0 and 2. Arrays of up to 16 items are compared pairwise. Longer ones
// keep earlier indexes in hash buckets, and the lowest matching index in a bucket comes first
// because indexes are appended in order. A cancelled run reports no duplicate.
std::optional<std::size_t> SchemaEvaluator::firstDuplicate(NodeId array, std::size_t& second)
{
    std::size_t n = m_store.size(array);
    if (n <= 16) {
        for (std::size_t j = 1; j < n; ++j)
            for (std::size_t i = 0; i < j; ++i)
                if (equalValues(m_store, m_store.child(array, i), m_store, m_store.child(array, j), m_cancel)) {
                    second = j;
                    return i;
                }
        return std::nullopt;
    }
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> seen;
    for (std::size_t j = 0; j < n; ++j) {
        if (cancelled()) return std::nullopt;
        NodeId item = m_store.child(array, j);
        auto& bucket = seen[valueHash(m_store, item, m_cancel)];
        for (std::uint32_t i : bucket)
            if (equalValues(m_store, m_store.child(array, i), m_store, item, m_cancel)) {
                second = j;
                return i;
            }
        bucket.push_back(static_cast<std::uint32_t>(j));
    }
    return std::nullopt;
}

bool SchemaEvaluator::checkArray(std::size_t index, const CompiledKeyword& k)
{
    Instance v = m_frames[index].instance;
    if (kindOf(v) != ValueKind::Array) return true;
    std::size_t n = m_store.size(NodeId(v));
    // Both numbers are turned into text before the test, whichever keyword this is.
    std::string length = std::to_string(n), limit = std::to_string(k.limit);
    switch (k.kind) {
    case Keyword::MaxItems:
        if (n <= k.limit) return true;
        if (verdictOnly(index)) return false;
        record(index, "maxItems", k.segment, "Array has too many items (" + length + " > " + limit + ").", m_order++);
        return false;
    case Keyword::MinItems:
        if (n >= k.limit) return true;
        if (verdictOnly(index)) return false;
        record(index, "minItems", k.segment, "Array has too few items (" + length + " < " + limit + ").", m_order++);
        return false;
    default: { // UniqueItems
        std::size_t second = 0;
        auto first = firstDuplicate(NodeId(v), second);
        if (!first) return true;
        if (verdictOnly(index)) return false;
        record(index, "uniqueItems", k.segment,
               "Duplicate items at indexes " + std::to_string(*first) + " and " + std::to_string(second) + ".", m_order++);
        return false;
    }
    }
}

bool SchemaEvaluator::checkNumber(std::size_t index, const CompiledKeyword& k)
{
    Instance v = m_frames[index].instance;
    if (kindOf(v) != ValueKind::Number) return true;
    double value = m_store.number(NodeId(v));
    const char* text = nullptr;
    switch (k.kind) {
    // A problem text is chosen only when the bound is broken. For example, value 3 with minimum 5
    // gives "3 is less than 5."
    case Keyword::Minimum: if (value < k.number) text = " is less than "; break;
    case Keyword::Maximum: if (value > k.number) text = " is greater than "; break;
    case Keyword::ExclusiveMinimum: if (value <= k.number) text = " is less than or equal to "; break;
    case Keyword::ExclusiveMaximum: if (value >= k.number) text = " is greater than or equal to "; break;
    // multipleOf tests against the decimal form that the compiler stored in k.divisor. The message
    // prints k.number, the divisor as written.
    default: if (!isMultipleOf(value, k.divisor)) text = " is not a multiple of "; break;
    }
    if (!text) return true;
    if (verdictOnly(index)) return false;
    record(index, keywordName(k.kind), k.segment, numberText(value) + text + numberText(k.number) + ".", m_order++);
    return false;
}

bool SchemaEvaluator::checkString(std::size_t index, const CompiledKeyword& k)
{
    Instance v = m_frames[index].instance;
    if (kindOf(v) != ValueKind::String) return true;
    std::string_view s = stringOf(v);
    switch (k.kind) {
    case Keyword::MinLength: case Keyword::MaxLength: {
        // Lengths are counted in code points, so "héllo" has length 5.
        std::uint64_t length = codePointCount(s);
        bool tooShort = k.kind == Keyword::MinLength && length < k.limit;
        bool tooLong = k.kind == Keyword::MaxLength && length > k.limit;
        if (!tooShort && !tooLong) return true;
        if (verdictOnly(index)) return false;
        std::string counts = std::to_string(length) + (tooShort ? " < " : " > ") + std::to_string(k.limit);
        record(index, keywordName(k.kind), k.segment,
               std::string(tooShort ? "String is too short (" : "String is too long (") + counts + ").", m_order++);
        return false;
    }
    case Keyword::Pattern:
        if (searchRegex(k.index, s)) return true;
        // When the pattern search failed the run, no pattern problem is recorded.
        if (!m_failure.empty() || verdictOnly(index)) return false;
        record(index, "pattern", k.segment, "String does not match pattern.", m_order++);
        return false;
    default: // Format
        // Only format names known when the schema compiled become keywords, so an unknown format
        // never reaches this line.
        if (matchesFormat(static_cast<FormatKind>(k.index), s)) return true;
        if (verdictOnly(index)) return false;
        record(index, "format", k.segment, "String does not match format " + quoted(m_schema.texts[k.message]) + ".",
               m_order++);
        return false;
    }
}

} // namespace zendrel
