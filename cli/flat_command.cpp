// zendrel-cli flat FILE --format tsv|csv|md|xlsx [--output OUT]
// Writes the document's flat table in the model's row order and prints its band on standard
// error. Exit codes as for table.
#include "cli/cli_commands.h"
#include "cli/table_output.h"

#include "views/flat_model.h"
#include "views/text_locale.h"

#include <cstdio>
#include <numeric>

namespace zendrel::cli {

int runFlatCommand(int argc, char** argv)
{
    int exitCode = kExitOk;
    std::optional<TableOptions> options = readTableOptions(argc, argv, /*withPath=*/false, exitCode);
    if (!options) return exitCode;
    std::optional<DocumentStore> store = openDocument(options->file, exitCode);
    if (!store) return exitCode;
    FlatModel model(*store);
    RowOrder order(model.rowCount());
    std::iota(order.begin(), order.end(), 0u);
    std::fprintf(stderr, "%s\n", model.bandText(order.size(), PlainTextLocale::instance()).c_str());
    return writeTableOutput(TableLayout(model, std::move(order), false), options->format, options->output);
}

} // namespace zendrel::cli
