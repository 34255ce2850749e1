#pragma once
// Compiles a JSON Schema document (draft 2020-12, whatever `$schema` says) once, so that every
// run only evaluates: keywords checked and read, patterns compiled, references resolved within
// the document, warnings found.

#include "analysis/validation/compiled_schema.h"
#include "core/document_store.h"

#include <memory>
#include <string>
#include <vector>

namespace zendrel {

struct SchemaCompilation {
    // Null when the schema cannot be used; every run then fails with `failure`.
    std::shared_ptr<const CompiledSchema> schema;
    std::string failure;
    std::vector<std::string> warnings;
};

// Compiles the schema whose values `store` holds; its root is an object or a boolean. A
// keyword the validator evaluates whose value has the wrong shape (a wrong JSON type, an unknown
// type name, a negative limit, the array form of `items`, an invalid pattern) or two subschemas
// with the same identifier make the schema unusable. A reference that cannot be resolved fails
// only the runs that reach it.
SchemaCompilation compileSchema(std::shared_ptr<const DocumentStore> store);

// Writes a location segment (a member name or an index) for a JSON Pointer in URI-fragment form.
std::string fragmentSegment(std::string_view raw);

} // namespace zendrel
