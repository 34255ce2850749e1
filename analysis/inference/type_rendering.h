#pragma once
// The inferred shape of a value as TypeScript type text or as a JSON Schema (draft 2020-12),
// named after the last segment of the value's Path.

#include "analysis/inference/shape_inference.h"
#include "core/path.h"

#include <string>
#include <string_view>

namespace zendrel {

// The last segment's words in upper camel case ("user_profile" -> "UserProfile"), leading
// digits removed; "Root" when nothing is left.
std::string typeName(const Path& path);

// "export type {name} = {type};", after the truncation comment line when the walk was cut.
std::string typeScriptText(const InferenceResult& inference, std::string_view name);
std::string typeScriptText(const DocumentStore& store, NodeId value, const Path& path);

// The indented JSON text of the schema: $schema, title, $comment when truncated, then the
// root shape's keywords.
std::string jsonSchemaText(const InferenceResult& inference, std::string_view title);
std::string jsonSchemaText(const DocumentStore& store, NodeId value, const Path& path);

} // namespace zendrel
