// zendrel-cli flat: writes the document's flat table in the model's row order and prints its
// band on standard error.
#include "cli/cli_commands.h"
#include "cli/cli_input.h"
#include "cli/cli_output.h"
#include "cli/table_output.h"

#include "tables/flat_model.h"
#include "tables/text_locale.h"

namespace zendrel::cli {

namespace {

int runFlatCommand(const Arguments& arguments);

// The table options are the ones readTableOutput reads; --lines is used by readFileOperand.
constexpr OptionSpec kFlatOptions[] = {kFormatOption, kOutputOption, kLinesOption};

constexpr ExitStatusSpec kFlatExitStatuses[] = {
    {kExitOk, "the flat table was written"},
    {kExitRefused, "a parse error, or a table beyond an XLSX sheet's size"},
    {kExitReadFailure, "FILE could not be read, or OUT or standard output could not be written"},
    {kExitUsage, "wrong usage (xlsx without --output among them)"},
};

} // namespace

const Verb kFlatVerb{
    .name = "flat",
    .synopsis = "FILE --format tsv|csv|md|xlsx [--output OUT] [--lines]",
    .summary = "writes the document's flat table the same way, and its band on standard error",
    .description = "Writes the document's flat table (one row per item of its dominant chain of nested\n"
                   "arrays) as table does, and prints its band, such as \"orders[].items[] \xE2\x80\x94 3 rows\",\n"
                   "on standard error.\n",
    .options = kFlatOptions,
    .exitStatuses = kFlatExitStatuses,
    .example = "zendrel-cli flat orders.json --format tsv | cut -f1,3",
    .run = runFlatCommand,
};

namespace {

int runFlatCommand(const Arguments& arguments)
{
    // The output options are checked first, so a usage error in them is reported before FILE is
    // read.
    Result<TableOutput, int> output = readTableOutput(arguments);
    if (!output) return output.error();
    Result<DocumentStore, int> store = readFileOperand(arguments);
    if (!store) return store.error();
    // The row count and the band text both come from this model of the whole document.
    FlatModel model(store.value());
    // The band goes to standard error as a notice, such as "orders[].items[] — 3 rows", so
    // standard output holds only the table.
    reportNotice(model.bandText(model.rowCount(), PlainTextLocale::instance()));
    // The status of writing the table in the chosen format is the verb's status.
    return writeTableOutput(model, false, output.value());
}

} // namespace

} // namespace zendrel::cli
