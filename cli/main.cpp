// zendrel-cli: the document engine on the command line, for scripts and for checking the engine
// without a window.
#include "cli/cli_commands.h"

#include <cstdio>
#include <cstring>

namespace {

struct Verb {
    const char* name;
    int (*run)(int argc, char** argv);
};

// One row per verb; each runs with the arguments after its own name.
constexpr Verb kVerbs[] = {
    {"parse", zendrel::cli::runParseCommand},
    {"set", zendrel::cli::runSetCommand},
    {"table", zendrel::cli::runTableCommand},
    {"flat", zendrel::cli::runFlatCommand},
    {"infer", zendrel::cli::runInferCommand},
    {"validate", zendrel::cli::runValidateCommand},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2) {
        for (const Verb& verb : kVerbs) {
            if (std::strcmp(argv[1], verb.name) == 0) return verb.run(argc - 2, argv + 2);
        }
    }
    std::fputs(zendrel::cli::usageText(), stderr);
    return zendrel::cli::kExitUsage;
}
