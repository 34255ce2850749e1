/*
 * Builds the help texts from the Verb table and routes a command line to the right action.
 * runCommandLine prepares the standard streams, hands argv to dispatch, turns caught exceptions
 * into a status and passes the status through finishOutput. dispatch prints text for --help,
 * --version and help VERB, runs a known verb through parseArguments and its run function, and
 * sends every other case to generalUsageError. The texts are assembled by appending to one string:
 * appendTable aligns two-column rows, and appendSynopsis relies on that string being empty to
 * place the "usage:" prefix.
 */
#include "cli/verb_help.h"

#include "cli/cli_commands.h"
#include "cli/cli_output.h"

#include "core/app_version.h"

#include <algorithm>
#include <exception>
#include <new>
#include <optional>
#include <string_view>

namespace zendrel::cli {

namespace {

// Appended to a verb's help when readsFiles holds, and always appended to the general usage.
constexpr std::string_view kFileParagraph =
    "FILE is a path, or - to read standard input to its end (as JSON, or as JSON Lines with\n"
    "--lines). A path is read as JSON when its name ends in .json, as JSON Lines when it ends\n"
    "in .jsonl or .ndjson, and as JSON and then JSON Lines otherwise.\n";

// Added as the last row of every verb's option table, without being part of any verb's options.
constexpr OptionSpec kHelpOption{"--help", "", "show this help", "-h"};

// Calls `each` with every line of a '\n'-separated text.
template <class Each>
void forEachLine(std::string_view text, Each each)
{
    // Empty text calls each nothing, and a trailing line feed adds no empty last line; "a\n\nb"
    // yields a, an empty line, then b.
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        each(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

std::string optionLabel(const OptionSpec& option)
{
    // Without a short name, four spaces take the place of "-h, ", so long names line up; for
    // example, "    --output OUT" sits under "-h, --help".
    std::string label = option.shortName.empty() ? "    " : std::string(option.shortName) + ", ";
    label += option.name;
    if (!option.value.empty()) label += " " + std::string(option.value);
    return label;
}

// Rows of "  {left}  {right}" with the right column aligned.
void appendTable(std::string& out, const std::vector<std::pair<std::string, std::string_view>>& rows)
{
    // The width is that of the longest left cell, and each row is padded to it plus two spaces.
    // For example, left cells of 3 and 7 characters get 6 and 2 spaces, so every right cell starts
    // at column 11.
    std::size_t width = 0;
    for (const auto& row : rows) width = std::max(width, row.first.size());
    for (const auto& row : rows) {
        out += "  " + row.first;
        out.append(width - row.first.size() + 2, ' ');
        out += std::string(row.second) + "\n";
    }
}

void appendExitStatuses(std::string& out, std::span<const ExitStatusSpec> statuses)
{
    std::vector<std::pair<std::string, std::string_view>> rows;
    for (const ExitStatusSpec& status : statuses) rows.emplace_back(std::to_string(status.status), status.meaning);
    out += "Exit statuses:\n";
    appendTable(out, rows);
}

// "usage: zendrel-cli NAME FORM" for the first line of `out`, aligned continuation lines after.
void appendSynopsis(std::string& out, const Verb& verb)
{
    auto appendForm = [&](std::string_view form) {
        // Only the first line written into out gets "usage: ", and the seven spaces match its
        // width. In generalUsage, out is shared by all verbs, so only the first verb's first form
        // gets the prefix.
        out += out.empty() ? "usage: zendrel-cli " : "       zendrel-cli ";
        out += verb.name;
        if (!form.empty()) out += " " + std::string(form);
        out += "\n";
    };
    // forEachLine calls nothing on empty text, so an empty synopsis needs this call to still yield
    // one bare form line.
    if (verb.synopsis.empty()) appendForm({});
    forEachLine(verb.synopsis, appendForm);
}

bool readsFiles(const Verb& verb)
{
    // A verb counts as reading FILE exactly when it accepts an option named like --lines.
    return std::any_of(verb.options.begin(), verb.options.end(),
                       [](const OptionSpec& option) { return option.name == kLinesOption.name; });
}

const Verb* findVerb(VerbTable verbs, std::string_view name)
{
    for (const Verb* verb : verbs) {
        if (verb->name == name) return verb;
    }
    return nullptr;
}

int generalUsageError(VerbTable verbs, std::string_view message)
{
    // Reports the message, then writes the general usage through writeError, and answers the usage
    // status.
    reportError(kExitUsage, message);
    writeError(generalUsage(verbs));
    return kExitUsage;
}

int printed(std::string_view text)
{
    standardOutput().write(text);
    return kExitOk;
}

int runVerb(const Verb& verb, int argc, char** argv)
{
    Arguments arguments(verb);
    // When parseArguments answers a status, the run ends there without calling the verb's run.
    if (std::optional<int> decided = parseArguments(verb, argc, argv, arguments)) return *decided;
    return verb.run(arguments);
}

int dispatch(VerbTable verbs, int argc, char** argv)
{
    // With fewer than two arguments no verb was given. Otherwise the first argument is checked as
    // --help or -h, --version, help, then a verb name; anything else is an unknown option when it
    // starts with '-', and an unknown verb otherwise.
    if (argc < 2) return generalUsageError(verbs, "no verb given");
    std::string_view first = argv[1];
    if (first == "--help" || first == "-h") return printed(generalUsage(verbs));
    if (first == "--version") return printed(versionText() + "\n");
    if (first == "help") {
        // "help" alone and "help help" both print the general usage.
        if (argc == 2 || std::string_view(argv[2]) == "help") return printed(generalUsage(verbs));
        const Verb* verb = findVerb(verbs, argv[2]);
        // Extra arguments are reported before an unknown verb name is.
        if (argc > 3) return generalUsageError(verbs, "help takes one VERB");
        if (!verb) return generalUsageError(verbs, "unknown verb " + std::string(argv[2]));
        return printed(verbHelp(*verb));
    }
    // The verb sees only the arguments after its name: argc - 2 of them, starting at argv + 2.
    if (const Verb* verb = findVerb(verbs, first)) return runVerb(*verb, argc - 2, argv + 2);
    return generalUsageError(verbs, (first.starts_with("-") ? "unknown option " : "unknown verb ") + std::string(first));
}

} // namespace

std::string versionText()
{
    return std::string("zendrel-cli ") + kAppVersion;
}

std::string verbUsage(const Verb& verb)
{
    std::string out;
    appendSynopsis(out, verb);
    return out;
}

std::string verbHelp(const Verb& verb)
{
    // Each section after the usage lines follows a blank line, and each line of the example is
    // indented by two spaces.
    std::string out = verbUsage(verb) + "\n" + std::string(verb.description);
    if (readsFiles(verb)) out += "\n" + std::string(kFileParagraph);
    std::vector<std::pair<std::string, std::string_view>> rows;
    for (const OptionSpec& option : verb.options) rows.emplace_back(optionLabel(option), option.help);
    rows.emplace_back(optionLabel(kHelpOption), kHelpOption.help);
    out += "\nOptions:\n";
    appendTable(out, rows);
    out += "\n";
    appendExitStatuses(out, verb.exitStatuses);
    if (!verb.example.empty()) {
        out += "\nExample:\n";
        forEachLine(verb.example, [&](std::string_view line) { out += "  " + std::string(line) + "\n"; });
    }
    return out;
}

std::string generalUsage(VerbTable verbs)
{
    std::string out;
    for (const Verb* verb : verbs) appendSynopsis(out, *verb);
    // The help form continues the usage lines and takes "usage: " only when the table has no
    // verbs.
    out += out.empty() ? "usage: zendrel-cli help [VERB]\n" : "       zendrel-cli help [VERB]\n";
    out += "       zendrel-cli --help | --version\n\n";
    out += "Zendrel's document engine on the command line: it reads JSON and JSON Lines as the\n"
           "application does.\n\nVerbs:\n";
    std::vector<std::pair<std::string, std::string_view>> rows;
    for (const Verb* verb : verbs) rows.emplace_back(std::string(verb->name), verb->summary);
    rows.emplace_back("help", "prints the help of zendrel-cli, or of one VERB");
    appendTable(out, rows);
    out += "\n" + std::string(kFileParagraph) + "\nOptions:\n";
    appendTable(out, {{"-h, --help", "show this help, or with a verb the verb's own help"},
                      {"    --version", "show the version of zendrel-cli"}});
    out += "\n";
    appendExitStatuses(out, kExitStatuses);
    out += "\nRun 'zendrel-cli help VERB' for a verb's options, its exit statuses and an example.\n";
    return out;
}

int runCommandLine(VerbTable verbs, int argc, char** argv)
{
    prepareStandardStreams();
    int status = kExitInternal;
    try {
        status = dispatch(verbs, argc, argv);
    } catch (const std::bad_alloc&) {
        status = reportError(kExitReadFailure, "not enough memory");
    } catch (const std::exception& error) {
        status = reportError(kExitInternal, error.what());
    }
    // Every returning path, including caught exceptions, passes its status through finishOutput,
    // whose answer becomes the exit status.
    return finishOutput(status);
}

} // namespace zendrel::cli
