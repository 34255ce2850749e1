// zendrel-cli table FILE PATHKEY --format tsv|csv|md|xlsx [--output OUT] [--flipped]
// Writes the table at PATHKEY (an array whose items are all objects) in index order. Exit codes:
// 0 written, 1 parse error, no table there, or a table too large for XLSX, 2 the file could not
// be read or the output written, 64 usage (xlsx without --output among others).
#include "cli/cli_commands.h"
#include "cli/table_output.h"

#include "views/grid_model.h"
#include "views/grid_table_source.h"

#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>

namespace zendrel::cli {

namespace {

int usage(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fputs(usageText(), stderr);
    return kExitUsage;
}

} // namespace

int runTableCommand(int argc, char** argv)
{
    int exitCode = kExitOk;
    std::optional<TableOptions> options = readTableOptions(argc, argv, /*withPath=*/true, exitCode);
    if (!options) return exitCode;
    std::optional<Path> path = pathFromKey(options->pathKey);
    if (!path) return usage("not a path key: " + options->pathKey);

    std::optional<DocumentStore> store = openDocument(options->file, exitCode);
    if (!store) return exitCode;
    std::optional<NodeId> value = store->valueAt(*path);
    if (!value) {
        std::fprintf(stderr, "No value at %s\n", displayPath(*path).c_str());
        return kExitParseError;
    }
    if (!isTableCandidate(*store, *value)) {
        std::fprintf(stderr, "The value at %s is not a table: an array of one or more objects is needed\n",
                     displayPath(*path).c_str());
        return kExitParseError;
    }
    GridTableSource source(*store, *value);
    RowOrder order(source.rowCount());
    std::iota(order.begin(), order.end(), 0u);
    return writeTableOutput(TableLayout(source, std::move(order), options->flipped), options->format, options->output);
}

} // namespace zendrel::cli
