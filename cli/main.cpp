// zendrel-cli: the document engine on the command line, for scripts and for checking the engine
// without a window.
#include "cli/cli_commands.h"
#include "cli/program_console.h"
#include "cli/verb_help.h"

namespace {

// One row per verb, in the order the general usage lists them.
constexpr const zendrel::cli::Verb* kVerbs[] = {
    &zendrel::cli::kParseVerb,
    &zendrel::cli::kSetVerb,
    &zendrel::cli::kTableVerb,
    &zendrel::cli::kFlatVerb,
    &zendrel::cli::kInferVerb,
    &zendrel::cli::kValidateVerb,
    &zendrel::cli::kQueryVerb,
    &zendrel::cli::kSearchVerb,
    &zendrel::cli::kSkeletonVerb,
    &zendrel::cli::kFactsVerb,
    &zendrel::cli::kKeyVerb,
};

} // namespace

int main(int argc, char** argv)
{
    zendrel::cli::ProgramConsole console(argc, argv);
    return zendrel::cli::runCommandLine(kVerbs, console.argumentCount(), console.arguments());
}
