/*
 * Builds the shared, read-only schemas. fromText checks the encoding, parses the text and requires
 * a plain object. It then hands the parsed store to fromStore, which compiles it and keeps the
 * compiled form, the failure and the warnings.
 */
#include "analysis/validation/validation_schema.h"

#include "analysis/validation/schema_compiler.h"
#include "core/read_document.h"
#include "core/utf8_validate.h"

namespace zendrel {

std::shared_ptr<const ValidationSchema> ValidationSchema::fromStore(DocumentStore store)
{
    auto schema = std::make_shared<ValidationSchema>();
    // Stored before compiling, so compileSchema receives the same shared store that store() later
    // returns.
    schema->m_store = std::make_shared<const DocumentStore>(std::move(store));
    SchemaCompilation compilation = compileSchema(schema->m_store);
    schema->m_compiled = std::move(compilation.schema);
    schema->m_failure = std::move(compilation.failure);
    schema->m_warnings = std::move(compilation.warnings);
    return schema;
}

Result<std::shared_ptr<const ValidationSchema>, ParseError> ValidationSchema::fromText(std::string_view text)
{
    using R = Result<std::shared_ptr<const ValidationSchema>, ParseError>;
    if (!isValidUtf8(text)) return R::failure(ParseError{1, 1, "Invalid JSON"});
    ReadResult read = readJson(TextBuffer::fromString(text));
    if (!read.store) return R::failure(*read.error);
    if (!read.store->isPlainObject(read.store->root())) return R::failure(ParseError{1, 1, "Schema must be a JSON object"});
    return fromStore(std::move(*read.store));
}

} // namespace zendrel
