// zendrel-cli search: prints every key or scalar value that contains a text, letter case ignored.
#include "cli/cli_commands.h"
#include "cli/query_command.h"

#include "find/text_search.h"

namespace zendrel::cli {

namespace {

int runSearchCommand(const Arguments& arguments);

// Unlike query, search parses no text of its own, so kExitRefused covers only a FILE that does not
// parse.
constexpr ExitStatusSpec kSearchExitStatuses[] = {
    {kExitOk, "the matches were printed (none is no failure)"},
    {kExitRefused, "FILE does not parse"},
    {kExitReadFailure, "FILE could not be read, or standard output could not be written"},
    {kExitUsage, "wrong usage"},
};

} // namespace

const Verb kSearchVerb{
    .name = "search",
    .synopsis = "[--keys] [--lines] FILE TEXT",
    .summary = "prints the path of every key or scalar value that contains TEXT",
    .description = "Searches FILE for TEXT as the search bar does: every member whose key, and every\n"
                   "scalar whose text (a number by its number text), contains TEXT, letter case\n"
                   "ignored, in document order. Prints the display path of every match, one a line;\n"
                   "--keys prints path keys instead. Reports \"{n} matches\" on standard error, or\n"
                   "\"{n}+ matches (capped)\" when the run stopped at 10000 matches. A TEXT that\n"
                   "starts with - follows a -- argument.\n",
    .options = kFindOptions,
    .exitStatuses = kSearchExitStatuses,
    .example = "zendrel-cli search orders.json 'kraków'\n"
               "zendrel-cli search orders.json -- '-rc1'",
    .run = runSearchCommand,
};

namespace {

// Any TEXT is accepted: there is no parse step, and TEXT goes unchanged to SearchRun once the
// document has been read.
int runSearchCommand(const Arguments& arguments)
{
    int status = kExitOk;
    if (!checkFindOperands(arguments, status)) return status;
    // The lambda captures nothing. The text it receives is the second operand, which runFindVerb
    // passes in after reading FILE.
    return runFindVerb(arguments, [](const DocumentStore& store, std::string_view text) {
        return std::make_unique<SearchRun>(store, text);
    });
}

} // namespace

} // namespace zendrel::cli
