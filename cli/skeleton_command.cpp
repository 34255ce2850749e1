// zendrel-cli skeleton: the document's skeleton text, exactly as the AI features send it to the
// model, followed by a line feed.
#include "cli/cli_commands.h"
#include "cli/cli_input.h"
#include "cli/cli_output.h"

#include "ai/document_skeleton.h"

namespace zendrel::cli {

namespace {

int runSkeletonCommand(const Arguments& arguments);

// --lines is the only option, for reading FILE as JSON Lines.
constexpr OptionSpec kSkeletonOptions[] = {kLinesOption};

constexpr ExitStatusSpec kSkeletonExitStatuses[] = {
    {kExitOk, "the skeleton was printed"},
    {kExitRefused, "FILE is not valid JSON (or JSON Lines); the error names its line and column"},
    {kExitReadFailure, "FILE could not be read or is not UTF-8, or the output could not be written"},
    {kExitUsage, "wrong usage"},
};

} // namespace

const Verb kSkeletonVerb{
    .name = "skeleton",
    .synopsis = "[--lines] FILE",
    .summary = "prints the skeleton of FILE exactly as Ask in English and Explain send it to the model",
    .description = "Prints the skeleton of FILE exactly as Ask in English and Explain send it to the model:\n"
                   "its field paths with their JSON types, array lengths and up to three samples each,\n"
                   "cut to fixed limits. The document itself is never sent.\n",
    .options = kSkeletonOptions,
    .exitStatuses = kSkeletonExitStatuses,
    .example = "zendrel-cli skeleton orders.json",
    .run = runSkeletonCommand,
};

namespace {

// readFileOperand reads and parses FILE or returns an exit status. The skeleton is built from the
// root by ai::skeletonOf and turned into text by ai::skeletonText, so the printed text is the same
// as what the AI features build.
int runSkeletonCommand(const Arguments& arguments)
{
    Result<DocumentStore, int> document = readFileOperand(arguments);
    if (!document) return document.error();
    const DocumentStore& store = document.value();
    // line() ends the text with the line feed the verb's output ends with. The document's values
    // reach the output only as the samples the skeleton keeps.
    standardOutput().line(ai::skeletonText(ai::skeletonOf(store, store.root())));
    return kExitOk;
}

} // namespace

} // namespace zendrel::cli
