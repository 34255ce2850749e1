// zendrel-cli facts: the facts inventory of the document, as the Explain dialog shows it,
// followed by a line feed.
#include "cli/cli_commands.h"
#include "cli/cli_input.h"
#include "cli/cli_output.h"

#include "ai/facts_inventory.h"

namespace zendrel::cli {

namespace {

// Declared ahead so that kFactsVerb below can name it as its run function.
int runFactsCommand(const Arguments& arguments);

// Only --lines; the parser accepts -h/--help for every verb without their being listed.
constexpr OptionSpec kFactsOptions[] = {kLinesOption};

constexpr ExitStatusSpec kFactsExitStatuses[] = {
    {kExitOk, "the facts were printed"},
    {kExitRefused, "FILE is not valid JSON (or JSON Lines); the error names its line and column"},
    {kExitReadFailure, "FILE could not be read or is not UTF-8, or the output could not be written"},
    {kExitUsage, "wrong usage"},
};

} // namespace

const Verb kFactsVerb{
    .name = "facts",
    .synopsis = "[--lines] FILE",
    .summary = "prints the facts inventory of FILE that the Explain dialog shows",
    .description = "Prints the facts inventory of FILE that the Explain dialog shows, computed locally:\n"
                   "the root, its keys, the arrays and their sizes, the distinct field paths, the depth\n"
                   "and the numeric fields. A walk over more than 5,000,000 values stops early and says so.\n",
    .options = kFactsOptions,
    .exitStatuses = kFactsExitStatuses,
    .example = "zendrel-cli facts orders.json",
    .run = runFactsCommand,
};

namespace {

int runFactsCommand(const Arguments& arguments)
{
    // readFileOperand requires exactly one operand and has already printed any error, so its
    // status is passed through unchanged.
    Result<DocumentStore, int> document = readFileOperand(arguments);
    if (!document) return document.error();
    const DocumentStore& store = document.value();
    // The inventory covers the whole document from its root. The write's result is not checked
    // here; a failure stays latched in the writer for finishOutput.
    standardOutput().line(ai::factsText(ai::factsOf(store, store.root())));
    return kExitOk;
}

} // namespace

} // namespace zendrel::cli
