#include "cli/cli_commands.h"
#include "cli/file_argument.h"
#include "cli/peak_memory.h"

#include "core/read_document.h"
#include "core/text_forms.h"
#include "host/document_files.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace zendrel::cli {

namespace {

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

const char* usageText()
{
    return "usage: zendrel-cli parse [--indent | --stats] FILE\n"
           "       zendrel-cli set FILE PATHKEY VALUE [PATHKEY VALUE ...]\n"
           "       zendrel-cli table FILE PATHKEY --format tsv|csv|md|xlsx [--output OUT] [--flipped]\n"
           "       zendrel-cli flat FILE --format tsv|csv|md|xlsx [--output OUT]\n"
           "       zendrel-cli infer FILE PATHKEY --ts|--schema\n"
           "       zendrel-cli validate FILE SCHEMA\n"
           "\n"
           "parse  reads FILE as Zendrel does (JSON, or JSON Lines for .jsonl/.ndjson and as a\n"
           "       fallback for other names) and prints its compact JSON text; --indent prints it\n"
           "       indented; --stats prints size, value count, read and parse times and peak memory.\n"
           "set    changes scalar values in FILE in place; PATHKEY is a path key such as\n"
           "       '[\"rows\",0,\"id\"]' and VALUE is read as a string, number, boolean or null.\n"
           "table  writes the table at PATHKEY (an array of objects) in index order as TSV, CSV,\n"
           "       Markdown or an XLSX workbook, to OUT or standard output exactly as the format\n"
           "       is (xlsx needs --output); --flipped swaps rows and columns (up to 1000 rows).\n"
           "flat   writes the document's flat table the same way and prints its band on\n"
           "       standard error.\n"
           "infer  prints the TypeScript type (--ts) or JSON Schema (--schema) inferred from the\n"
           "       value at PATHKEY.\n"
           "validate checks FILE against the JSON Schema (draft 2020-12) in SCHEMA, offline; prints\n"
           "       each schema warning as 'warning: TEXT', then one line per problem: path, keyword,\n"
           "       schema location and message, tab-separated (at most 10000; '(capped)' on standard\n"
           "       error beyond). Exit 0 no problems, 1 problems or a text that does not parse, 2 the\n"
           "       run failed or a file could not be read.\n";
}

int runParseCommand(int argc, char** argv)
{
    JsonLayout layout = JsonLayout::Compact;
    bool stats = false;
    const char* file = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--indent") == 0 && !stats) layout = JsonLayout::Indented;
        else if (std::strcmp(argv[i], "--stats") == 0 && layout == JsonLayout::Compact) stats = true;
        else if (argv[i][0] != '-' && !file) file = argv[i];
        else file = nullptr, i = argc; // anything else is a usage error
    }
    if (!file) {
        std::fputs(usageText(), stderr);
        return kExitUsage;
    }

    auto readStart = std::chrono::steady_clock::now();
    std::string path = absoluteFileArgument(file);
    files::FileResult<files::ReadInfo> read = files::readDoc(path);
    double readMs = millisecondsSince(readStart);
    if (!read) {
        std::fprintf(stderr, "%s\n", read.error().c_str());
        return kExitReadFailure;
    }

    auto parseStart = std::chrono::steady_clock::now();
    ReadResult result = readDocument(fileNameOf(path), read.value().text);
    double parseMs = millisecondsSince(parseStart);
    if (result.failure) {
        std::fprintf(stderr, "%s\n", result.failure->c_str());
        return kExitReadFailure;
    }
    if (!result.store) {
        std::fprintf(stderr, "%s\n", result.error->text().c_str());
        return kExitParseError;
    }

    const DocumentStore& store = *result.store;
    if (stats) {
        std::printf("size_bytes=%zu values=%zu read_ms=%.1f parse_ms=%.1f peak_rss_bytes=%llu\n",
                    store.text().size(), store.valueCount(), readMs, parseMs,
                    static_cast<unsigned long long>(peakResidentBytes()));
        return kExitOk;
    }
    try {
        if (!writeJsonText(store, store.root(), layout, stdout) || std::fputc('\n', stdout) == EOF
            || std::fflush(stdout) != 0) {
            std::fprintf(stderr, "failed to write the output\n");
            return kExitReadFailure;
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "Not enough memory to print %s\n", fileNameOf(path).c_str());
        return kExitReadFailure;
    }
    return kExitOk;
}

} // namespace zendrel::cli
