#include "cli/cli_commands.h"
#include "cli/query_command.h"

#include "find/text_search.h"

#include <cstdio>

namespace zendrel::cli {

int runSearchCommand(int argc, char** argv)
{
    const char* file;
    const char* text;
    bool keys;
    if (!readFindArguments(argc, argv, file, text, keys)) {
        std::fputs(usageText(), stderr);
        return kExitUsage;
    }
    return printFindResult(file, keys, [&](const DocumentStore& store) {
        return std::make_unique<SearchRun>(store, text);
    });
}

} // namespace zendrel::cli
