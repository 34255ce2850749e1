#pragma once
// A JSON Schema (draft 2020-12) compiled once into a flat tree of subschemas whose keywords are
// ready to evaluate: references resolved (or the reason they cannot be), patterns compiled,
// limits read, and every location segment already written in URI-fragment form. Immutable and
// shared between threads once built.

#include "analysis/validation/decimal_multiple.h"
#include "analysis/validation/schema_formats.h"
#include "analysis/validation/schema_regex.h"
#include "core/document_store.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zendrel {

using SchemaId = std::uint32_t;
using SegmentId = std::uint32_t;
inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Keywords in the order they are evaluated within one subschema; the unevaluated keywords come
// last because they depend on what every other keyword evaluated.
enum class Keyword : std::uint8_t {
    Ref,
    DynamicRef,
    Type,
    Const,
    Enum,
    Not,
    AllOf,
    AnyOf,
    OneOf,
    IfThenElse,
    Required,
    MinProperties,
    MaxProperties,
    PropertyNames,
    DependentRequired,
    DependentSchemas,
    Properties,
    PatternProperties,
    AdditionalProperties,
    MaxItems,
    MinItems,
    UniqueItems,
    PrefixItems,
    Items,
    Contains,
    Minimum,
    Maximum,
    ExclusiveMinimum,
    ExclusiveMaximum,
    MultipleOf,
    MinLength,
    MaxLength,
    Pattern,
    Format,
    UnevaluatedItems,
    UnevaluatedProperties,
};

// The keyword's name as diagnostics report it ("if" for the if/then/else group).
std::string_view keywordName(Keyword keyword);
// Whether the keyword applies subschemas (the others only test the value).
bool isApplicator(Keyword keyword);

// Type bits of the `type` keyword.
enum TypeBit : std::uint8_t {
    kTypeObject = 1,
    kTypeArray = 2,
    kTypeString = 4,
    kTypeNumber = 8,
    kTypeInteger = 16,
    kTypeBoolean = 32,
    kTypeNull = 64,
};

// A subschema reached through a keyword that holds several (properties, allOf, ...).
struct SchemaChild {
    SchemaId schema = kNone;
    SegmentId segment = kNone;    // the member name or index below the keyword
    std::uint32_t text = kNone;   // property or dependency name; pattern source
    std::uint32_t regex = kNone;  // patternProperties
    std::uint32_t first = 0;      // dependentRequired: the required names, in texts
    std::uint32_t count = 0;
};

struct CompiledKeyword {
    Keyword kind{};
    SegmentId segment = kNone;   // the keyword's name as a location segment
    SegmentId segment2 = kNone;  // IfThenElse: "then"; Contains: "minContains"
    SegmentId segment3 = kNone;  // IfThenElse: "else"; Contains: "maxContains"
    std::uint32_t first = 0;     // a range of children, texts or enum entries
    std::uint32_t count = 0;
    SchemaId a = kNone;          // the single subschema; `if` for IfThenElse
    SchemaId b = kNone;          // `then`
    SchemaId c = kNone;          // `else`
    std::uint32_t index = kNone; // reference, regex, format kind, or the node of const/enum
    std::uint32_t message = kNone; // pre-written text for messages (const/enum JSON, format name)
    double number = 0;           // numeric limit
    std::uint64_t limit = 0;     // count limit; Items: prefixItems count; Contains: minContains
    std::uint64_t limit2 = 0;    // Contains: maxContains
    bool hasLimit = false;       // Contains: minContains given
    bool hasLimit2 = false;      // Contains: maxContains given
    DecimalNumber divisor;       // multipleOf
    std::uint8_t types = 0;      // type bits
};

struct SchemaNode {
    enum class Kind : std::uint8_t { True, False, Object };
    Kind kind = Kind::Object;
    std::uint32_t firstKeyword = 0;
    std::uint32_t keywordCount = 0;
    std::uint32_t resource = 0;
    bool unevaluated = false;     // holds unevaluatedProperties or unevaluatedItems
    bool assertionsOnly = true;   // no keyword applies a subschema
};

struct SchemaReference {
    std::string text;              // as written
    SchemaId target = kNone;       // kNone when it cannot be resolved
    std::string failure;           // why not
    std::uint32_t dynamicName = kNone; // $dynamicRef: the $dynamicAnchor name its target carries
};

struct SchemaResource {
    std::string uri;
    // (dynamic anchor name, its subschema) of the $dynamicAnchor keywords in this resource.
    std::vector<std::pair<std::uint32_t, SchemaId>> dynamicAnchors;
};

struct EnumEntry {
    std::uint64_t hash;
    NodeId node;
};

struct CompiledSchema {
    std::shared_ptr<const DocumentStore> store; // the schema's own values (const, enum)
    SchemaId root = 0;
    std::vector<SchemaNode> nodes;
    std::vector<CompiledKeyword> keywords;
    std::vector<SchemaChild> children;
    std::vector<std::string> texts;
    std::vector<std::string> segments;   // URI-fragment form, JSON Pointer escaped
    std::vector<std::shared_ptr<const SchemaRegex>> regexes;
    std::vector<SchemaReference> references;
    std::vector<SchemaResource> resources;
    std::vector<EnumEntry> enumEntries;  // per enum keyword, sorted by hash
    std::uint32_t dynamicAnchorNames = 0;

    const CompiledKeyword* keywordsOf(const SchemaNode& node) const { return keywords.data() + node.firstKeyword; }
};

} // namespace zendrel
