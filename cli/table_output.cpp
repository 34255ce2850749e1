#include "cli/table_output.h"

#include "cli/cli_commands.h"
#include "cli/file_argument.h"

#include "analysis/xlsx_writer.h"
#include "core/read_document.h"
#include "host/document_files.h"
#include "host/file_platform.h"

#include <cerrno>
#include <vector>
#include <cstdio>

namespace zendrel::cli {

namespace {

// Reads positional FILE and PATHKEY (or FILE alone) and the options; nullopt on a usage error.
std::optional<TableOptions> readArguments(int argc, char** argv, bool withPath)
{
    TableOptions args;
    std::optional<TableFormat> format;
    std::vector<std::string> rest;
    for (int i = 0; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--format" && i + 1 < argc && !format) {
            format = tableFormatFromName(argv[++i]);
            if (!format) return std::nullopt;
        } else if (a == "--output" && i + 1 < argc && !args.output) {
            args.output = argv[++i];
        } else if (a == "--flipped" && withPath) {
            args.flipped = true;
        } else if (!a.empty() && a[0] != '-') {
            rest.emplace_back(a);
        } else {
            return std::nullopt;
        }
    }
    if (rest.size() != (withPath ? 2u : 1u) || !format) return std::nullopt;
    args.format = *format;
    args.file = rest[0];
    if (withPath) args.pathKey = rest[1];
    return args;
}

int report(int code, const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    return code;
}

} // namespace

std::optional<TableOptions> readTableOptions(int argc, char** argv, bool withPath, int& exitCode)
{
    std::optional<TableOptions> options = readArguments(argc, argv, withPath);
    if (options && options->format == TableFormat::Xlsx && !options->output)
        std::fprintf(stderr, "--format xlsx needs --output OUT\n");
    if (!options || (options->format == TableFormat::Xlsx && !options->output)) {
        std::fputs(usageText(), stderr);
        exitCode = kExitUsage;
        return std::nullopt;
    }
    return options;
}

std::optional<DocumentStore> openDocument(const std::string& file, int& exitCode)
{
    std::string path = absoluteFileArgument(file);
    files::FileResult<files::ReadInfo> read = files::readDoc(path);
    if (!read) {
        exitCode = report(kExitReadFailure, read.error());
        return std::nullopt;
    }
    ReadResult document = readDocument(fileNameOf(path), read.value().text);
    if (!document.store) {
        exitCode = report(kExitParseError, document.error->text());
        return std::nullopt;
    }
    return std::move(*document.store);
}

int writeTableOutput(const TableLayout& layout, TableFormat format, const std::optional<std::string>& output)
{
    // Refused before the output is opened, so an existing file of that name is left alone.
    if (format == TableFormat::Xlsx) {
        if (std::optional<std::string> refusal = xlsxSizeRefusal(layout.rowCount(), layout.columnCount()))
            return report(kExitParseError, *refusal);
    }
    if (!output) {
        FileSink out(stdout);
        std::optional<std::string> failure = writeTable(layout, format, out);
        if (!failure && out.finish()) return kExitOk;
        return report(out.failed() ? kExitReadFailure : kExitParseError, failure.value_or(out.error()));
    }
    std::string path = absoluteFileArgument(*output);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return report(kExitReadFailure, files::platform::osErrorText(errno));
    FileSink out(file);
    std::optional<std::string> failure = writeTable(layout, format, out);
    bool flushed = out.finish();
    bool closed = std::fclose(file) == 0;
    if (!failure && flushed && closed) return kExitOk;
    std::remove(path.c_str()); // never leave a half-written export behind
    if (!failure && !closed) return report(kExitReadFailure, files::platform::osErrorText(errno));
    return report(out.failed() ? kExitReadFailure : kExitParseError, failure.value_or(out.error()));
}

} // namespace zendrel::cli
