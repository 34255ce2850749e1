#include "cli/cli_commands.h"
#include "cli/query_command.h"

#include "find/text_search.h"


namespace zendrel::cli {

int runSearchCommand(int argc, char** argv)
{
    auto anyText = [](const char*) -> std::optional<int> { return std::nullopt; };
    return runFindVerb(argc, argv, anyText, [](const DocumentStore& store, const char* text) {
        return std::make_unique<SearchRun>(store, text);
    });
}

} // namespace zendrel::cli
