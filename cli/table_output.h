#pragma once
// What the table and flat verbs share: the --format and --output options, and writing a table
// format to standard output or streaming it to a file.

#include "analysis/export/table_text.h"
#include "cli/cli_options.h"
#include "core/result.h"

#include <optional>
#include <string>

namespace zendrel::cli {

inline constexpr OptionSpec kFormatOption{"--format", "tsv|csv|md|xlsx", "the format to write (required)", ""};
inline constexpr OptionSpec kOutputOption{
    "--output", "OUT", "write to the file OUT instead of standard output (xlsx needs it)", ""};

struct TableOutput {
    TableFormat format = TableFormat::Tsv;
    std::optional<std::string> path; // none: standard output
};

// Reads --format and --output; answers the exit status after a usage error (xlsx without
// --output among them).
Result<TableOutput, int> readTableOutput(const Arguments& arguments);

// Writes every row of the table in index order (flipped when asked and small enough) to the
// output's file (created or truncated, removed again on failure) or to standard output.
// Answers the exit status: 0, 1 when the table is refused (beyond an XLSX sheet's size), 2 when
// writing the file fails; standard output's failures are settled when the run ends.
int writeTableOutput(const TableSource& table, bool flipped, const TableOutput& output);

} // namespace zendrel::cli
