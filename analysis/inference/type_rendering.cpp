/*
 * Turns a ShapeNode tree from inferShape into text. appendTypeScript writes a TypeScript type
 * expression by recursion. schemaMembers and schemaText build JSON Schema as compact (key, value
 * text) members, which objectText joins. The public functions add a name from typeName and a note
 * when the walk was cut; the schema also gets its $schema and title members. The schema text is
 * then parsed again and printed indented. The store-based overloads run inferShape with default
 * limits first.
 */
#include "analysis/inference/type_rendering.h"

#include "core/read_document.h"
#include "core/text_forms.h"

#include <cctype>
#include <utility>
#include <vector>

namespace zendrel {

namespace {

constexpr std::string_view kTypeScriptNote =
    "// Schema inferred from a very large subtree; some deep or rare fields may be omitted.";
constexpr std::string_view kSchemaNote = "Inferred from a very large subtree; some deep or rare fields may be omitted.";
constexpr std::string_view kSchemaUri = "https://json-schema.org/draft/2020-12/schema";

bool isAsciiAlnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A key written bare must be non-empty, must not start with a digit, and may use only ASCII
// letters, digits, '_' and '$'. So "user_id" passes, while "first-name" and "2x" are quoted with
// appendJsonString.
bool isIdentifier(std::string_view key)
{
    if (key.empty() || (key[0] >= '0' && key[0] <= '9')) return false;
    for (char c : key)
        if (!isAsciiAlnum(c) && c != '_' && c != '$') return false;
    return true;
}

// Rendering recursion follows the shape tree, which inference keeps to maxDepth + 1 levels.
void appendTypeScript(std::string& out, const ShapeNode& node, std::size_t level)
{
    using Kind = ShapeNode::Kind;
    switch (node.kind) {
    case Kind::Unknown: out.append("unknown"); break;
    case Kind::Scalar:
        for (std::size_t i = 0; i < node.types.size(); ++i) {
            if (i > 0) out.append(" | ");
            // TypeScript has no integer type, so types ["integer", "string"] print as "number |
            // string".
            out.append(node.types[i] == "integer" ? "number" : node.types[i]);
        }
        break;
    case Kind::Array: {
        if (!node.hasItems) {
            out.append("unknown[]");
            break;
        }
        const ShapeNode& items = node.children.front();
        // The parentheses keep [] on the whole item type: items string | number give "(string |
        // number)[]". A nullable item needs them too, because its " | null" is appended after the
        // item text.
        bool wrap = items.kind == Kind::Union || items.nullable || (items.kind == Kind::Scalar && items.types.size() > 1);
        if (wrap) out.push_back('(');
        appendTypeScript(out, items, level);
        if (wrap) out.push_back(')');
        out.append("[]");
        break;
    }
    case Kind::Union:
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            if (i > 0) out.append(" | ");
            appendTypeScript(out, node.children[i], level);
        }
        break;
    case Kind::Object:
        if (node.keys.empty()) {
            out.append("Record<string, unknown>");
            break;
        }
        out.append("{\n");
        for (std::size_t i = 0; i < node.keys.size(); ++i) {
            if (i > 0) out.push_back('\n');
            // Properties are indented two spaces per nesting level, and the closing brace two
            // spaces less, so it lines up with the line that opened the object.
            out.append(2 * (level + 1), ' ');
            if (isIdentifier(node.keys[i])) out.append(node.keys[i]);
            else appendJsonString(out, node.keys[i]);
            // A key not present in every merged object is optional.
            if (!node.required[i]) out.push_back('?');
            out.append(": ");
            appendTypeScript(out, node.children[i], level + 1);
            out.push_back(';');
        }
        out.push_back('\n');
        out.append(2 * level, ' ');
        out.push_back('}');
        break;
    }
    // This applies to every kind, so a nullable object prints " | null" after its closing brace.
    if (node.nullable) out.append(" | null");
}

// A JSON object's members as (key, compact JSON value text).
using Members = std::vector<std::pair<std::string, std::string>>;

// Values are already JSON text and go in unchanged; only keys are escaped here, so nested schemas
// compose by joining strings.
std::string objectText(const Members& members)
{
    std::string out = "{";
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i > 0) out.push_back(',');
        appendJsonString(out, members[i].first);
        out.push_back(':');
        out.append(members[i].second);
    }
    out.push_back('}');
    return out;
}

std::string quoted(std::string_view text)
{
    return jsonString(text);
}

std::string schemaText(const ShapeNode& node);

// Returns one schema's keywords without braces, so jsonSchemaText can put $schema and title in
// front of the root's keywords. Unknown yields no members, which objectText writes as {}, a schema
// every value meets.
Members schemaMembers(const ShapeNode& node)
{
    using Kind = ShapeNode::Kind;
    const std::string nullType = objectText({{"type", quoted("null")}});
    Members members;
    switch (node.kind) {
    case Kind::Unknown: break;
    case Kind::Scalar: {
        // A nullable scalar gets "null" added to its type list: string and integer, nullable, give
        // "type":["string","integer","null"]. A single type stays a plain string.
        std::vector<std::string> types = node.types;
        if (node.nullable) types.push_back("null");
        if (types.size() == 1) {
            members.emplace_back("type", quoted(types.front()));
        } else {
            std::string list = "[";
            for (std::size_t i = 0; i < types.size(); ++i) list.append(i ? "," : "").append(quoted(types[i]));
            members.emplace_back("type", list + "]");
        }
        return members;
    }
    case Kind::Union: {
        std::string list = "[";
        // Each option's full schema goes under anyOf, with a null schema appended when the node is
        // nullable. The early return keeps the wrap below from nesting it again.
        for (std::size_t i = 0; i < node.children.size(); ++i) list.append(i ? "," : "").append(schemaText(node.children[i]));
        if (node.nullable) list.append(",").append(nullType);
        members.emplace_back("anyOf", list + "]");
        return members;
    }
    case Kind::Array:
        members.emplace_back("type", quoted("array"));
        if (node.hasItems) members.emplace_back("items", schemaText(node.children.front()));
        break;
    case Kind::Object: {
        members.emplace_back("type", quoted("object"));
        Members properties;
        std::string required = "[";
        for (std::size_t i = 0; i < node.keys.size(); ++i) {
            properties.emplace_back(node.keys[i], schemaText(node.children[i]));
            // required starts as "[", so a size above 1 means a name is already in it and a comma
            // must come first. The same test omits the required keyword when no property is
            // required.
            if (node.required[i]) required.append(required.size() > 1 ? "," : "").append(quoted(node.keys[i]));
        }
        members.emplace_back("properties", objectText(properties));
        if (required.size() > 1) members.emplace_back("required", required + "]");
        members.emplace_back("additionalProperties", "true");
        break;
    }
    }
    // Arrays and objects keep their own type keyword, so null is allowed by making the whole
    // member list the first anyOf option.
    if (node.nullable) { // a nullable array or object
        std::string options = "[" + objectText(members) + "," + nullType + "]";
        return Members{{"anyOf", options}};
    }
    return members;
}

std::string schemaText(const ShapeNode& node)
{
    return objectText(schemaMembers(node));
}

} // namespace

std::string typeName(const Path& path)
{
    std::string last;
    // An index segment uses its number: segment 3 gives "3", which is all digits, so the result is
    // "Root". Leading digits go even inside a word: "2nd-item" builds "2ndItem" and returns
    // "ndItem".
    if (!path.empty()) last = path.back().isIndex ? std::to_string(path.back().index) : path.back().key;
    std::string name;
    bool wordStart = true;
    for (char c : last) {
        if (!isAsciiAlnum(c)) {
            wordStart = true;
            continue;
        }
        name.push_back(wordStart && c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
        wordStart = false;
    }
    std::size_t letter = name.find_first_not_of("0123456789");
    name = letter == std::string::npos ? std::string() : name.substr(letter);
    return name.empty() ? "Root" : name;
}

std::string typeScriptText(const InferenceResult& inference, std::string_view name)
{
    std::string out;
    if (inference.truncated) out.append(kTypeScriptNote).push_back('\n');
    out.append("export type ").append(name).append(" = ");
    appendTypeScript(out, inference.root, 0);
    out.push_back(';');
    return out;
}

std::string typeScriptText(const DocumentStore& store, NodeId value, const Path& path)
{
    return typeScriptText(inferShape(store, value), typeName(path));
}

std::string jsonSchemaText(const InferenceResult& inference, std::string_view title)
{
    // The root's keywords follow $schema and title, so a nullable array or object root puts its
    // whole schema under an anyOf beside them.
    Members members{{"$schema", quoted(kSchemaUri)}, {"title", quoted(title)}};
    if (inference.truncated) members.emplace_back("$comment", quoted(kSchemaNote));
    for (auto& member : schemaMembers(inference.root)) members.push_back(std::move(member));
    // Reading the compact text back lays it out as every indented JSON text of the program is,
    // index-like keys first.
    ReadResult schema = readDocument("schema.json", objectText(members));
    return indentedJsonText(*schema.store, schema.store->root());
}

std::string jsonSchemaText(const DocumentStore& store, NodeId value, const Path& path)
{
    return jsonSchemaText(inferShape(store, value), typeName(path));
}

} // namespace zendrel
