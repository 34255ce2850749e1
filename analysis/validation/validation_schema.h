#pragma once
// A schema as the user set it: its values, its compiled form (or why it cannot be used) and its
// warnings. Built once when the schema is set; shared read-only by every run.

#include "analysis/validation/compiled_schema.h"
#include "core/document_store.h"
#include "core/parse_error.h"
#include "core/result.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zendrel {

class ValidationSchema {
public:
    // Compiles a schema document whose root is an object or a boolean.
    static std::shared_ptr<const ValidationSchema> fromStore(DocumentStore store);
    // Reads schema text as the schema dialog does: a text that is not JSON gives the located
    // parse error; JSON that is not a plain object gives "Schema must be a JSON object" at line
    // 1, column 1.
    static Result<std::shared_ptr<const ValidationSchema>, ParseError> fromText(std::string_view text);

    // Null when the schema cannot be used; failure() says why, and every run fails with it.
    const std::shared_ptr<const CompiledSchema>& compiled() const { return m_compiled; }
    const std::string& failure() const { return m_failure; }
    const std::vector<std::string>& warnings() const { return m_warnings; }
    const DocumentStore& store() const { return *m_store; }

private:
    std::shared_ptr<const DocumentStore> m_store;
    std::shared_ptr<const CompiledSchema> m_compiled;
    std::string m_failure;
    std::vector<std::string> m_warnings;
};

} // namespace zendrel
