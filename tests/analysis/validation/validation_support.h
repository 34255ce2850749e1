/*
 * Compiles a schema text, parses a document text and runs one ValidationRun over them, returning
 * everything a test inspects in a Validation. A schema that fails to compile records a gtest
 * failure in schemaOf and leaves the state Ready with no result. Callers must therefore check
 * succeeded() before calling diagnostics().
 */
#pragma once
// Runs the real validation engine on a schema text and a document text, for the validation tests.

#include "analysis/validation/validation_run.h"
#include "support/parse_json.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace zendrel::testing {

struct Validation {
    std::shared_ptr<const ValidationSchema> schema;
    std::shared_ptr<DocumentStore> document;
    ValidationRun::State state = ValidationRun::State::Ready;
    std::shared_ptr<const ValidationResult> result;
    std::string failure;

    bool succeeded() const { return state == ValidationRun::State::Succeeded; }
    const std::vector<Diagnostic>& diagnostics() const { return result->diagnostics(); }
};

inline std::shared_ptr<const ValidationSchema> schemaOf(std::string_view schemaText)
{
    auto schema = ValidationSchema::fromText(schemaText);
    EXPECT_TRUE(schema.ok()) << schemaText << ": " << schema.error().text();
    return schema ? schema.value() : nullptr;
}

inline Validation validate(std::string_view schemaText, std::string_view documentText,
                           std::size_t cap = kDiagnosticCap)
{
    Validation v;
    v.schema = schemaOf(schemaText);
    // The parsed document is kept in the Validation so tests can look nodes up in it, as with
    // valueAt, even when no run took place.
    v.document = std::make_shared<DocumentStore>(parseJson(std::string(documentText)));
    if (!v.schema) return v;
    ValidationRun run(1, v.schema, StableDocument(*v.document), cap);
    v.state = run.start();
    v.result = run.result();
    v.failure = run.failure();
    return v;
}

} // namespace zendrel::testing
