// zendrel-cli table: writes the table at PATHKEY (an array whose items are all objects) in index
// order as TSV, CSV, Markdown or an XLSX workbook.
#include "cli/cli_commands.h"
#include "cli/cli_input.h"
#include "cli/cli_output.h"
#include "cli/table_output.h"

#include "views/grid_model.h"
#include "views/grid_table_source.h"

#include <numeric>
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
    if (arguments.operands().size() != 2) return arguments.usageError("table reads FILE and PATHKEY");
    Result<TableOutput, int> output = readTableOutput(arguments);
    if (!output) return output.error();
    Result<Path, int> path = pathOperand(arguments, 1);
    if (!path) return path.error();

    Result<DocumentStore, int> store = readDocumentOperand(arguments.operands()[0], textFormatOf(arguments));
    if (!store) return store.error();
    Result<NodeId, int> value = valueAtOperand(store.value(), path.value());
    if (!value) return value.error();
    if (!isTableCandidate(store.value(), value.value()))
        return reportError(kExitRefused, "The value at " + displayPath(path.value())
                                             + " is not a table: an array of one or more objects is needed");
    GridTableSource source(store.value(), value.value());
    RowOrder order(source.rowCount());
    std::iota(order.begin(), order.end(), 0u);
    return writeTableOutput(TableLayout(source, std::move(order), arguments.has("--flipped")), output.value());
}

} // namespace

} // namespace zendrel::cli
