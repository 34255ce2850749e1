/*
 * Parses a verb's argument vector against the options that verb declares, into an Arguments that
 * keeps the given options as name/value pairs in command-line order, beside the operands. The has,
 * value and values queries each scan those pairs from the start. An option given by its short name
 * is stored under its long name, so every query must use the long name. -h/--help and usage errors
 * end parsing early with an exit status, which the caller returns instead of running the verb.
 */
#include "cli/cli_options.h"

#include "cli/cli_commands.h"
#include "cli/cli_output.h"
#include "cli/verb_help.h"

#include <string>

namespace zendrel::cli {

namespace {

// "-5" and "-1.5e3" are values, not options: `set` and `query` take negative numbers.
bool isNegativeNumber(std::string_view arg)
{
    // A digit or '.' after the dash makes a number, so "-5" and "-.5" are operands while "-x" is
    // not; a lone "-" is too short and stays an operand for standard input.
    return arg.size() >= 2 && arg[0] == '-' && ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.');
}

bool isOption(std::string_view arg)
{
    return arg.size() >= 2 && arg[0] == '-' && !isNegativeNumber(arg);
}

const OptionSpec* findOption(const Verb& verb, std::string_view name)
{
    for (const OptionSpec& option : verb.options) {
        // The returned spec's long name is what gets stored, so "-i" and "--indent" are the same
        // option to the queries.
        if (option.name == name || (!option.shortName.empty() && option.shortName == name)) return &option;
    }
    return nullptr;
}

} // namespace

bool Arguments::has(std::string_view option) const
{
    for (const auto& given : m_options) {
        if (given.first == option) return true;
    }
    return false;
}

std::optional<std::string_view> Arguments::value(std::string_view option) const
{
    // Each later match overwrites the earlier one: "--output a --output b" gives "b".
    std::optional<std::string_view> last;
    for (const auto& given : m_options) {
        if (given.first == option) last = given.second;
    }
    return last;
}

std::vector<std::string_view> Arguments::values(std::string_view option) const
{
    std::vector<std::string_view> all;
    for (const auto& given : m_options) {
        if (given.first == option) all.push_back(given.second);
    }
    return all;
}

int Arguments::usageError(std::string_view message) const
{
    reportError(kExitUsage, message);
    writeError(verbUsage(*m_verb) + "Run 'zendrel-cli help " + std::string(m_verb->name)
               + "' for its options and an example.\n");
    return kExitUsage;
}

std::optional<int> parseArguments(const Verb& verb, int argc, char** argv, Arguments& out)
{
    bool optionsEnded = false;
    for (int i = 0; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Only verbs with optionsBeforeOperands stop taking options at the first operand; the
        // others accept "FILE --format tsv" with options after it.
        if (optionsEnded || !isOption(arg)) {
            out.m_operands.push_back(arg);
            optionsEnded = optionsEnded || verb.optionsBeforeOperands;
            continue;
        }
        // "--" gets here because isOption accepts it (its second character is not a digit).
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "-h" || arg == "--help") {
            standardOutput().write(verbHelp(verb));
            return kExitOk;
        }
        std::string_view name = arg, value;
        std::size_t equals = arg.find('=');
        // Only the long form splits at '='; "-i=3" keeps its whole text as the name and fails as
        // an unknown option.
        bool inlineValue = arg.starts_with("--") && equals != std::string_view::npos;
        if (inlineValue) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        const OptionSpec* option = findOption(verb, name);
        if (!option) return out.usageError("unknown option " + std::string(name));
        if (option->value.empty() && inlineValue)
            return out.usageError(std::string(option->name) + " takes no value");
        if (!option->value.empty() && !inlineValue) {
            if (i + 1 >= argc) return out.usageError(std::string(option->name) + " needs " + std::string(option->value));
            // The next argument is taken whatever it looks like, so "--output -" gives the value
            // "-".
            value = argv[++i];
        }
        // Both views point into the spec table and argv, so the parsed Arguments must not outlive
        // argv.
        out.m_options.emplace_back(option->name, value);
    }
    return std::nullopt;
}

} // namespace zendrel::cli
