/*
 * Turns the --format and --output options into a TableOutput, then writes a table according to it.
 * writeTableOutput takes the TableOutput that readTableOutput built and lays out every row in
 * index order. It streams the result either to standard output or to a freshly opened file, and it
 * removes that file whenever writing, flushing or closing fails.
 */
#include "cli/table_output.h"

#include "cli/cli_commands.h"
#include "cli/cli_output.h"
#include "cli/file_argument.h"

#include "analysis/export/xlsx_writer.h"
#include "host/file_platform.h"

#include <cerrno>
#include <cstdio>
#include <numeric>

namespace zendrel::cli {

// Checks run in order: --format must be present, it must name a known format, and xlsx must come
// with an --output path. Each failure answers the status of the usage error. The text formats may
// go without --output.
Result<TableOutput, int> readTableOutput(const Arguments& arguments)
{
    TableOutput output;
    std::optional<std::string_view> name = arguments.value(kFormatOption.name);
    if (!name) return Result<TableOutput, int>::failure(arguments.usageError("--format is required"));
    std::optional<TableFormat> format = tableFormatFromName(*name);
    if (!format)
        return Result<TableOutput, int>::failure(arguments.usageError("--format is one of tsv, csv, md, xlsx, not " + std::string(*name)));
    output.format = *format;
    if (std::optional<std::string_view> path = arguments.value(kOutputOption.name)) output.path = std::string(*path);
    if (output.format == TableFormat::Xlsx && !output.path)
        return Result<TableOutput, int>::failure(arguments.usageError("--format xlsx needs --output OUT"));
    return output;
}

int writeTableOutput(const TableSource& table, bool flipped, const TableOutput& output)
{
    // The identity order keeps rows in their index order; for example, three rows give {0, 1, 2}.
    RowOrder order(table.rowCount());
    std::iota(order.begin(), order.end(), 0u);
    TableLayout layout(table, std::move(order), flipped);
    // Refused before the output is opened, so an existing file of that name is left alone.
    if (output.format == TableFormat::Xlsx) {
        if (std::optional<std::string> refusal = xlsxSizeRefusal(layout.rowCount(), layout.columnCount()))
            return reportError(kExitRefused, *refusal);
    }
    if (!output.path) {
        std::optional<std::string> failure = writeTable(layout, output.format, standardOutputSink());
        // When standard output has already failed, the writer's failure is not reported here and
        // the status is still 0, because that failure is settled when the run ends.
        if (!failure || !standardOutput().ok()) return kExitOk;
        return reportError(kExitRefused, *failure);
    }
    const std::string& name = *output.path;
    std::string path = absoluteFileArgument(name);
    // The "wb" mode truncates an existing file. When the file cannot be opened, the run exits with
    // the read-failure status and the OS text for errno.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return reportError(kExitReadFailure, name, files::platform::osErrorText(errno));
    FileSink out(file);
    std::optional<std::string> failure = writeTable(layout, output.format, out);
    // The sink is finished before fclose, and both steps run even after a writer failure, so the
    // handle is closed on every path.
    bool flushed = out.finish();
    bool closed = std::fclose(file) == 0;
    if (!failure && flushed && closed) return kExitOk;
    std::remove(path.c_str()); // never leave a half-written export behind
    // Reasons are ranked: first a close failure with no other error, then the sink's own error,
    // both with the read-failure status; otherwise the writer's refusal, or the sink's error text,
    // exits as refused.
    if (!failure && !closed) return reportError(kExitReadFailure, name, files::platform::osErrorText(errno));
    if (out.failed()) return reportError(kExitReadFailure, name, out.error());
    return reportError(kExitRefused, failure.value_or(out.error()));
}

} // namespace zendrel::cli
