#pragma once
// The schema warnings: references that would need a remote document, and vocabularies that are
// not the standard ones, each listed once in the order a depth-first walk of the schema finds them.

#include "analysis/validation/schema_resources.h"
#include "core/document_store.h"

#include <string>
#include <vector>

namespace zendrel {

// Every plain object of the document is examined, also inside `const`, `enum` or `examples`.
// With `resources`, a reference that names the root or an `$id` of the document is not remote.
std::vector<std::string> schemaWarnings(const DocumentStore& store, const SchemaResources* resources);

} // namespace zendrel
