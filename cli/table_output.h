#pragma once
// What the table, flat and infer verbs share: opening a document with the CLI's exit statuses,
// and writing a table format to standard output or streaming it to a file.

#include "analysis/table_text.h"
#include "core/document_store.h"

#include <optional>
#include <string>

namespace zendrel::cli {

struct TableOptions {
    std::string file;
    std::string pathKey; // empty for the flat table
    TableFormat format = TableFormat::Tsv;
    std::optional<std::string> output;
    bool flipped = false;
};

// Reads FILE [PATHKEY] --format F [--output OUT] [--flipped (with a path only)]; on a usage
// error (xlsx without --output among them) prints the usage and sets `exitCode` to 64.
std::optional<TableOptions> readTableOptions(int argc, char** argv, bool withPath, int& exitCode);

// Reads and parses FILE; on failure prints the message and sets `exitCode` (2 unreadable,
// 1 parse error).
std::optional<DocumentStore> openDocument(const std::string& file, int& exitCode);

// Writes the layout to `output` (a path; created or truncated, removed again on failure) or,
// without one, to standard output. Returns the exit status: 0, 1 when the table is refused
// (beyond an XLSX sheet's size), 2 when writing fails. Messages go to standard error.
int writeTableOutput(const TableLayout& layout, TableFormat format, const std::optional<std::string>& output);

} // namespace zendrel::cli
