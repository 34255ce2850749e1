// zendrel-cli table: writes the table at PATHKEY (an array whose items are all objects) in index
// order as TSV, CSV, Markdown or an XLSX workbook.
#include "cli/cli_commands.h"
#include "cli/cli_input.h"
#include "cli/cli_output.h"
#include "cli/table_output.h"

#include "views/grid_model.h"
#include "views/grid_table_source.h"

#include <string>

namespace zendrel::cli {

namespace {

int runTableCommand(const Arguments& arguments);

constexpr OptionSpec kTableOptions[] = {
    kFormatOption,
    kOutputOption,
    {"--flipped", "", "swap rows and columns (tables of up to 1000 rows)", ""},
    kLinesOption,
};

constexpr ExitStatusSpec kTableExitStatuses[] = {
    {kExitOk, "the table was written"},
    {kExitRefused, "a parse error, no table at PATHKEY, or a table beyond an XLSX sheet's size"},
    {kExitReadFailure, "FILE could not be read, or OUT or standard output could not be written"},
    {kExitUsage, "wrong usage (xlsx without --output among them)"},
};

} // namespace

const Verb kTableVerb{
    .name = "table",
    .synopsis = "FILE PATHKEY --format tsv|csv|md|xlsx [--output OUT] [--flipped] [--lines]",
    .summary = "writes the table at PATHKEY as TSV, CSV, Markdown or an XLSX workbook",
    .description = "Writes the table at PATHKEY (an array whose items are all objects) in index order as\n"
                   "TSV, CSV (UTF-8 with byte-order mark, CR LF), Markdown or an XLSX workbook, to OUT\n"
                   "or to standard output byte for byte as the format is. PATHKEY is a path key such as\n"
                   "'[\"rows\"]'; '[]' is the root.\n",
    .options = kTableOptions,
    .exitStatuses = kTableExitStatuses,
    .example = "zendrel-cli table orders.json '[\"rows\"]' --format csv --output rows.csv",
    .run = runTableCommand,
};

namespace {

int runTableCommand(const Arguments& arguments)
{
    // The output options are read before the document, so a bad --format, or xlsx without
    // --output, fails without reading FILE.
    Result<TableOutput, int> output = readTableOutput(arguments);
    if (!output) return output.error();
    // readValueOperands reads FILE and resolves PATHKEY to a value, keeping the store and the path
    // together for the message below.
    Result<DocumentValue, int> read = readValueOperands(arguments);
    if (!read) return read.error();
    const DocumentValue& table = read.value();
    // Only an array of one or more objects is a table. Any other value is refused with its display
    // path.
    if (!isTableCandidate(table.store, table.value))
        return reportError(kExitRefused, "The value at " + displayPath(table.path)
                                             + " is not a table: an array of one or more objects is needed");
    // GridTableSource presents the array as rows and columns. writeTableOutput applies --flipped
    // and the chosen format and returns the exit status itself.
    return writeTableOutput(GridTableSource(table.store, table.value), arguments.has("--flipped"), output.value());
}

} // namespace

} // namespace zendrel::cli
