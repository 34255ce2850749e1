/*
 * Reads one input file as the application reads it and prints either its JSON text, compact or
 * indented, or one line of figures about it. The work runs in two phases, each timed on its own so
 * that --stats can report read_ms and parse_ms apart. readInput loads the bytes in the text format
 * textFormatOf picks from the arguments, and readInputDocument parses them into a DocumentStore. A
 * failure in either phase ends the run with the exit status its Result carries.
 */
#include "cli/cli_commands.h"
#include "cli/cli_input.h"
#include "cli/cli_output.h"
#include "cli/peak_memory.h"

#include "core/read_document.h"
#include "core/text_forms.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <string>

namespace zendrel::cli {

namespace {

// The elapsed time is a fraction of a millisecond rather than a whole count, so short phases do
// not print as 0. The steady clock cannot jump when the wall clock is reset.
double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int runParseCommand(const Arguments& arguments);

constexpr OptionSpec kParseOptions[] = {
    {"--indent", "", "print the JSON text indented by two spaces per level", ""},
    {"--stats", "", "print size, value count, read and parse times and peak memory instead", ""},
    kLinesOption,
};

constexpr ExitStatusSpec kParseExitStatuses[] = {
    {kExitOk, "FILE was read and its JSON text written"},
    {kExitRefused, "FILE is not valid JSON (or JSON Lines); the error names its line and column"},
    {kExitReadFailure, "FILE could not be read, is not UTF-8 or does not fit in memory, or the output could not be written"},
    {kExitUsage, "wrong usage"},
};

} // namespace

const Verb kParseVerb{
    .name = "parse",
    .synopsis = "[--indent | --stats] [--lines] FILE",
    .summary = "reads FILE as the application does and prints its JSON text, or figures about it",
    .description = "Reads FILE as the application does and prints its compact JSON text on one line:\n"
                   "members in key order, numbers in their shortest form, strings re-escaped.\n",
    .options = kParseOptions,
    .exitStatuses = kParseExitStatuses,
    .example = "zendrel-cli parse --indent orders.json\n"
               "curl -s https://example.org/export.ndjson | zendrel-cli parse --lines - | head -c 200",
    .run = runParseCommand,
};

namespace {

int runParseCommand(const Arguments& arguments)
{
    JsonLayout layout = arguments.has("--indent") ? JsonLayout::Indented : JsonLayout::Compact;
    bool stats = arguments.has("--stats");
    // The two options exclude each other because --stats prints no JSON at all, so an indent would
    // have nothing to apply to. --indent is checked through layout.
    if (stats && layout == JsonLayout::Indented) return arguments.usageError("--indent and --stats exclude each other");
    if (arguments.operands().size() != 1) return arguments.usageError("parse reads one FILE");

    // The read timer starts before readInput, so read_ms covers opening the file as well as
    // loading it.
    auto readStart = std::chrono::steady_clock::now();
    Result<InputText, int> input = readInput(arguments.operands()[0], textFormatOf(arguments));
    double readMs = millisecondsSince(readStart);
    if (!input) return input.error();

    auto parseStart = std::chrono::steady_clock::now();
    Result<DocumentStore, int> document = readInputDocument(input.value());
    double parseMs = millisecondsSince(parseStart);
    if (!document) return document.error();

    const DocumentStore& store = document.value();
    BlockWriter& out = standardOutput();
    if (stats) {
        char line[256];
        // snprintf bounds the line to the buffer. The peak memory is cast to unsigned long long so
        // that it matches %llu whatever type std::uint64_t is on the platform.
        std::snprintf(line, sizeof line, "size_bytes=%zu values=%zu read_ms=%.1f parse_ms=%.1f peak_rss_bytes=%llu\n",
                      store.text().size(), store.valueCount(), readMs, parseMs,
                      static_cast<unsigned long long>(peakResidentBytes()));
        out.write(line);
        return kExitOk;
    }
    try {
        // The trailing line feed is written only when writeJsonText reports success.
        if (writeJsonText(store, store.root(), layout, out.sink())) out.put('\n');
    } catch (const std::bad_alloc&) {
        // Building the text can run out of memory even after parsing succeeded. That case becomes
        // the read-failure status with the input's name, rather than an uncaught exception.
        return reportError(kExitReadFailure, "Not enough memory to print " + input.value().name);
    }
    return kExitOk;
}

} // namespace

} // namespace zendrel::cli
