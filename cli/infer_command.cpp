// zendrel-cli infer: prints the TypeScript type text or the JSON Schema text inferred from the
// value at PATHKEY, followed by a line feed.
#include "cli/cli_commands.h"
#include "cli/cli_input.h"
#include "cli/cli_output.h"

#include "analysis/inference/type_rendering.h"

#include <string>

namespace zendrel::cli {

namespace {

// Declared ahead so that kInferVerb below can name it as its run function.
int runInferCommand(const Arguments& arguments);

// Both flags are accepted by the parser; runInferCommand requires exactly one of them.
constexpr OptionSpec kInferOptions[] = {
    {"--ts", "", "print the TypeScript type", ""},
    {"--schema", "", "print the JSON Schema (draft 2020-12)", ""},
    kLinesOption,
};

constexpr ExitStatusSpec kInferExitStatuses[] = {
    {kExitOk, "the type was printed"},
    {kExitRefused, "a parse error, or no value at PATHKEY"},
    {kExitReadFailure, "FILE could not be read, or standard output could not be written"},
    {kExitUsage, "wrong usage"},
};

} // namespace

const Verb kInferVerb{
    .name = "infer",
    .synopsis = "FILE PATHKEY --ts|--schema [--lines]",
    .summary = "prints the TypeScript type or the JSON Schema inferred from the value at PATHKEY",
    .description = "Prints the TypeScript type (--ts) or the JSON Schema (--schema) inferred from the\n"
                   "value at PATHKEY, a path key such as '[\"rows\",0]' ('[]' is the root).\n",
    .options = kInferOptions,
    .exitStatuses = kInferExitStatuses,
    .example = "zendrel-cli infer orders.json '[\"rows\"]' --ts > rows.d.ts",
    .run = runInferCommand,
};

namespace {

int runInferCommand(const Arguments& arguments)
{
    bool typeScript = arguments.has("--ts"), schema = arguments.has("--schema");
    // Equal flags mean both or neither was given; either way it is a usage error, reported before
    // FILE is read.
    if (typeScript == schema) return arguments.usageError("infer prints one of --ts and --schema");
    // PATHKEY's syntax is checked before FILE is read, and a path with no value in the document
    // answers kExitRefused.
    Result<DocumentValue, int> read = readValueOperands(arguments);
    if (!read) return read.error();
    const DocumentValue& at = read.value();
    // Each renderer is given the store, the node at PATHKEY and the path itself.
    std::string text = typeScript ? typeScriptText(at.store, at.value, at.path) : jsonSchemaText(at.store, at.value, at.path);
    // line appends the line feed that follows the printed type.
    standardOutput().line(text);
    return kExitOk;
}

} // namespace

} // namespace zendrel::cli
