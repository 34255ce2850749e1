#include "cli/query_command.h"

#include "cli/cli_commands.h"
#include "cli/file_argument.h"

#include "core/read_document.h"
#include "find/query_run.h"
#include "host/document_files.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace zendrel::cli {

namespace {

// Reads `[--keys] FILE TEXT`; false on wrong usage.
bool readFindArguments(int argc, char** argv, const char*& file, const char*& text, bool& keys)
{
    file = text = nullptr;
    keys = false;
    bool options = true;
    int positional = 0;
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        if (options && std::strcmp(a, "--") == 0) {
            options = false;
        } else if (options && std::strcmp(a, "--keys") == 0) {
            keys = true;
        } else if (options && std::strncmp(a, "--", 2) == 0) {
            return false; // an unknown option; a text that starts so follows `--`
        } else if (positional == 0) {
            file = a, ++positional;
        } else if (positional == 1) {
            text = a, ++positional;
        } else {
            return false;
        }
    }
    return positional == 2;
}

} // namespace

int runFindVerb(int argc, char** argv, const FindTextCheck& check, const FindRunFactory& makeRun)
{
    const char* file;
    const char* text;
    bool keys;
    if (!readFindArguments(argc, argv, file, text, keys)) {
        std::fputs(usageText(), stderr);
        return kExitUsage;
    }
    if (std::optional<int> refused = check(text)) return *refused;

    std::string path = absoluteFileArgument(file);
    files::FileResult<files::ReadInfo> read = files::readDoc(path);
    if (!read) {
        std::fprintf(stderr, "%s\n", read.error().c_str());
        return kExitReadFailure;
    }
    ReadResult document = readDocument(fileNameOf(path), read.value().text);
    if (!document.store) {
        std::fprintf(stderr, "%s\n", document.error->text().c_str());
        return kExitParseError;
    }
    read.value().text.reset();

    std::unique_ptr<FindRun> run = makeRun(*document.store, text);
    MatchSetPtr result = run->runToEnd();
    std::string line;
    for (const Match& match : result->matches()) {
        line = keys ? match.key : displayPath(match.path());
        line.push_back('\n');
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) break;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "failed to write the output\n");
        return kExitReadFailure;
    }
    std::fprintf(stderr, result->overflow() ? "%zu+ matches (capped)\n" : "%zu matches\n", result->size());
    return kExitOk;
}

int runQueryCommand(int argc, char** argv)
{
    std::optional<QueryParse> query;
    // A query that does not parse fails before the document is read.
    auto check = [&](const char* text) -> std::optional<int> {
        query = parseQuery(std::string_view(text));
        if (*query) return std::nullopt;
        std::fprintf(stderr, "col %zu: %s\n", query->error().column, query->error().message.c_str());
        return kExitParseError;
    };
    return runFindVerb(argc, argv, check, [&](const DocumentStore& store, const char*) {
        return std::make_unique<QueryRun>(store, query->value());
    });
}

} // namespace zendrel::cli
