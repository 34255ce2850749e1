// zendrel-cli: the document engine on the command line, for scripts and for checking the engine
// without a window.
#include "cli/cli_commands.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "parse") == 0) return zendrel::cli::runParseCommand(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "set") == 0) return zendrel::cli::runSetCommand(argc - 2, argv + 2);
    std::fputs(zendrel::cli::usageText(), stderr);
    return zendrel::cli::kExitUsage;
}
