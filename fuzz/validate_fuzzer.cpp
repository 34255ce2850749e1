// libFuzzer target: a schema and a document (their JSON texts separated by a NUL byte) through
// the validator, with cross-checks: a valid verdict agrees with an empty problem list, a run that
// only looks for the verdict agrees with the collecting run, and every problem names the node at
// its path. Seeds: fuzz/validate_seeds writes every schema and instance pair of the official suite.

#include "fuzz_check.h"

#include "analysis/validation/schema_evaluator.h"
#include "analysis/validation/validation_result.h"
#include "analysis/validation/validation_schema.h"
#include "core/path.h"
#include "core/read_document.h"
#include "core/utf8_validate.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_set>

using namespace zendrel;
using zendrel::fuzz::check;

namespace {

// Text that is not valid UTF-8 answers nullopt without reaching the JSON reader. Otherwise this
// answers the reader's store, which may itself be empty when the text does not parse.
std::optional<DocumentStore> readValue(std::string_view text)
{
    if (!isValidUtf8(text))
        return std::nullopt;
    ReadResult read = readJson(TextBuffer::fromString(text));
    return std::move(read.store);
}

// One problem cap for both evaluator runs and for the diagnostics list. The overflow check below
// expects a list that overflowed to hold exactly this many problems.
constexpr std::size_t kCap = 50;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first NUL splits the input; "{}\0[1]" gives the schema "{}" and the document "[1]".
    // Input with no NUL is skipped.
    const std::size_t split = input.find('\0');
    if (split == std::string_view::npos)
        return 0;
    std::optional<DocumentStore> schemaStore = readValue(input.substr(0, split));
    std::optional<DocumentStore> document = readValue(input.substr(split + 1));
    if (!schemaStore || !document)
        return 0;
    // Only an object or boolean root is handed to the schema compiler; any other root is skipped.
    ValueKind rootKind = schemaStore->kind(schemaStore->root());
    if (rootKind != ValueKind::Object && rootKind != ValueKind::Boolean)
        return 0;
    auto schema = ValidationSchema::fromStore(std::move(*schemaStore));
    if (!schema->compiled()) {
        check(!schema->failure().empty(), "an unusable schema says why");
        return 0;
    }
    const CompiledSchema& compiled = *schema->compiled();

    SchemaEvaluator collecting(compiled, *document, kCap, nullptr);
    SchemaEvaluator::Status status = collecting.run(document->root());
    // A second evaluator, separate from the first, on the same compiled schema and document, so
    // neither run's state can affect the other.
    SchemaEvaluator verdict(compiled, *document, kCap, nullptr);
    SchemaEvaluator::Status verdictStatus = verdict.run(document->root(), false);
    // Only the collecting run's status decides here. A run that did not finish must have Failed
    // and must carry a message.
    if (status != SchemaEvaluator::Status::Finished) {
        check(status == SchemaEvaluator::Status::Failed && !collecting.failure().empty(), "a failed run says why");
        return 0;
    }

    // Filled by diagnostics(), then handed to ValidationResult, whose ancestor answers the last
    // loop checks.
    std::unordered_set<NodeId> ancestors;
    std::vector<Diagnostic> diagnostics = collecting.log().diagnostics(compiled, *document, kCap, ancestors);
    check(collecting.valid() == diagnostics.empty(), "a valid verdict agrees with an empty problem list");
    // When the overflow flag is set, the list must hold exactly kCap problems.
    check(!collecting.overflow() || diagnostics.size() == kCap, "only a full list overflows");
    // The verdict-only run may fail where the collecting run finished, so the two are only
    // compared when both finished.
    if (verdictStatus == SchemaEvaluator::Status::Finished)
        check(verdict.valid() == collecting.valid(), "the verdict-only run agrees with the collecting run");
    for (const Diagnostic& d : diagnostics) {
        check(document->valueAt(d.instancePath) == d.node, "a problem names the node at its path");
        check(!d.message.empty() && !d.keyword.empty(), "a problem has a keyword and a text");
        check(!d.schemaPath.empty() && d.schemaPath[0] == '#', "a schema path is a URI fragment");
    }

    // Built from the same problem list, overflow flag and ancestor set, so its path and ancestor
    // keys can be checked against each problem.
    ValidationResult result(diagnostics, collecting.overflow(), schema->warnings(), ancestors);
    for (const Diagnostic& d : diagnostics) {
        check(result.pathKeys().count(pathKey(d.instancePath)) == 1, "every problem's path key is listed");
        for (const std::string& key : ancestorKeys(d.instancePath))
            check(result.isAncestor(key), "every ancestor key of a problem is an ancestor");
    }
    return 0;
}
