// zendrel-cli infer FILE PATHKEY --ts|--schema
// Prints the TypeScript type text or the JSON Schema text inferred from the value at PATHKEY,
// followed by a line feed. Exit codes: 0 printed, 1 parse error or no value there, 2 the file
// could not be read, 64 usage.
#include "cli/cli_commands.h"
#include "cli/table_output.h"

#include "analysis/type_rendering.h"

#include <cstdio>
#include <string>

namespace zendrel::cli {

int runInferCommand(int argc, char** argv)
{
    enum class Output { None, TypeScript, Schema } output = Output::None;
    std::vector<std::string> positional;
    for (int i = 0; i < argc; ++i) {
        std::string_view a = argv[i];
        Output asked = a == "--ts" ? Output::TypeScript : a == "--schema" ? Output::Schema : Output::None;
        if (asked != Output::None && output == Output::None) output = asked;
        else if (asked == Output::None && !a.empty() && a[0] != '-') positional.emplace_back(a);
        else output = Output::None, positional.clear(), i = argc; // anything else is a usage error
    }
    std::optional<Path> path = positional.size() == 2 ? pathFromKey(positional[1]) : std::nullopt;
    if (output == Output::None || !path) {
        if (positional.size() == 2 && output != Output::None) std::fprintf(stderr, "not a path key: %s\n", positional[1].c_str());
        std::fputs(usageText(), stderr);
        return kExitUsage;
    }
    int exitCode = kExitOk;
    std::optional<DocumentStore> store = openDocument(positional[0], exitCode);
    if (!store) return exitCode;
    std::optional<NodeId> value = store->valueAt(*path);
    if (!value) {
        std::fprintf(stderr, "No value at %s\n", displayPath(*path).c_str());
        return kExitParseError;
    }
    std::string text = output == Output::TypeScript ? typeScriptText(*store, *value, *path)
                                                    : jsonSchemaText(*store, *value, *path);
    text.push_back('\n');
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "failed to write the output\n");
        return kExitReadFailure;
    }
    return kExitOk;
}

} // namespace zendrel::cli
