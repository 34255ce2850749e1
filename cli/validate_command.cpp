// zendrel-cli validate: checks a document against a JSON Schema (draft 2020-12) offline and
// prints one tab-separated line per problem.
#include "cli/cli_commands.h"
#include "cli/cli_input.h"
#include "cli/cli_output.h"

#include "analysis/validation/validation_run.h"
#include "core/path.h"

#include <string>

namespace zendrel::cli {

namespace {

// One problem per line: a tab or a line break inside a message (from a member name) is escaped.
std::string oneLine(std::string_view text)
{
    // Each tab, line feed and carriage return becomes a two-character backslash escape, and every
    // other byte is copied unchanged; a message of a, tab, b comes out as a, backslash, t, b.
    std::string out;
    for (char c : text) {
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
    return out;
}

// Declared here because kValidateVerb below refers to it before its definition in the second
// anonymous namespace.
int runValidateCommand(const Arguments& arguments);

// --lines is the only option, and it also makes the verb's help include the FILE paragraph.
constexpr OptionSpec kValidateOptions[] = {kLinesOption};

constexpr ExitStatusSpec kValidateExitStatuses[] = {
    {kExitOk, "FILE has no problems"},
    {kExitRefused, "FILE has problems, or FILE or SCHEMA does not parse"},
    {kExitReadFailure, "the run failed (a $ref that cannot be resolved, a bad pattern) or a file could not be read"},
    {kExitUsage, "wrong usage, or both FILE and SCHEMA given as -"},
};

} // namespace

// The verb's table entry: the help texts are rendered from it, and run is called with the parsed
// arguments.
const Verb kValidateVerb{
    .name = "validate",
    .synopsis = "FILE SCHEMA [--lines]",
    .summary = "checks FILE against the JSON Schema in SCHEMA and prints one line per problem",
    .description = "Checks FILE against the JSON Schema (draft 2020-12) in SCHEMA without any network\n"
                   "access. Prints each schema warning as \"warning: TEXT\", then one line per problem:\n"
                   "display path, keyword, schema location and message, separated by tabs (at most\n"
                   "10000; \"(capped)\" on standard error beyond). SCHEMA may be - as well, but not both.\n",
    .options = kValidateOptions,
    .exitStatuses = kValidateExitStatuses,
    .example = "zendrel-cli validate orders.json orders.schema.json | cut -f1,4",
    .run = runValidateCommand,
};

namespace {

int runValidateCommand(const Arguments& arguments)
{
    // Exactly two operands are accepted: FILE first, SCHEMA second.
    if (arguments.operands().size() != 2) return arguments.usageError("validate reads FILE and SCHEMA");
    if (arguments.operands()[0] == "-" && arguments.operands()[1] == "-")
        return arguments.usageError("FILE and SCHEMA cannot both be - (standard input is read once)");
    // SCHEMA is read and parsed before FILE, so a schema that fails ends the run before any
    // document is loaded.
    Result<InputText, int> schemaText = readInput(arguments.operands()[1]);
    if (!schemaText) return schemaText.error();
    auto schema = ValidationSchema::fromText(schemaText.value().text->view());
    if (!schema) {
        const ParseError& e = schema.error();
        return reportError(kExitRefused, schemaText.value().name,
                           "Line " + std::to_string(e.line) + ", column " + std::to_string(e.column) + ": " + e.message);
    }

    Result<DocumentStore, int> document = readDocumentOperand(arguments.operands()[0], textFormatOf(arguments));
    if (!document) return document.error();

    BlockWriter& out = standardOutput();
    // Schema warnings are queued on standard output ahead of any problem lines.
    for (const std::string& warning : schema.value()->warnings()) out.line("warning: " + warning);
    ValidationRun run(1, schema.value(), StableDocument(document.value()));
    // A run that does not succeed exits with the read-failure status and its failure text, and no
    // problem lines are printed.
    if (run.start() != ValidationRun::State::Succeeded) {
        out.flush(); // the warnings before the failure, as they happened
        return reportError(kExitReadFailure, run.failure());
    }
    const ValidationResult& result = *run.result();
    std::string line;
    for (const Diagnostic& d : result.diagnostics()) {
        // The line has four tab-separated fields, and only the message is passed through oneLine.
        line = displayPath(d.instancePath) + "\t" + d.keyword + "\t" + d.schemaPath + "\t" + oneLine(d.message);
        // When line() answers false, standard output has failed, and the remaining problems are
        // skipped.
        if (!out.line(line)) break;
    }
    // The cap notice is written only while the output has not failed.
    if (result.overflow() && out.ok()) reportNotice("(capped)");
    // Problems are what the status reports, whether or not the reader read them all.
    return result.diagnostics().empty() ? kExitOk : kExitRefused;
}

} // namespace

} // namespace zendrel::cli
