#pragma once
// The table formats over a table layout: TSV (the clipboard's), CSV and Markdown (files) and
// the cells of an XLSX sheet. Each is streamed to a sink row by row.

#include "analysis/export/output_sink.h"
#include "analysis/export/table_layout.h"

#include <optional>
#include <string>
#include <string_view>

namespace zendrel {

enum class TableFormat { Tsv, Csv, Markdown, Xlsx };

// "tsv", "csv", "md" or "xlsx"; nullopt for anything else.
std::optional<TableFormat> tableFormatFromName(std::string_view name);
// The file name extension of a format: "tsv", "csv", "md", "xlsx".
std::string_view tableFormatExtension(TableFormat format);
// The media type an export of the format is handed over with.
std::string_view tableFormatMediaType(TableFormat format);

// Writes the layout in the format; returns the failure text (the sink's, or the XLSX size
// limits), or nothing on success.
std::optional<std::string> writeTable(const TableLayout& layout, TableFormat format, OutputSink& sink);

// The whole text of a layout in a text format (TSV, CSV or Markdown).
std::string tableText(const TableLayout& layout, TableFormat format);

} // namespace zendrel
