#pragma once
// What a verb of zendrel-cli declares about itself (name, synopsis, options, exit statuses,
// example, run function), and the parsing of its arguments against that declaration.

#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zendrel::cli {

// One option of a verb: a flag such as "--indent", or an option with a value such as
// "--schema FILE" (`value` names the value; empty for a flag).
struct OptionSpec {
    std::string_view name;      // "--indent"
    std::string_view value;     // "FILE", or empty for a flag
    std::string_view help;      // one line
    std::string_view shortName; // "-i", or empty
};

// An exit status and what it means, in a verb's help or in the general list.
struct ExitStatusSpec {
    int status;
    std::string_view meaning;
};

class Arguments;

// One row of the verb table. The help renders from these fields, the option parser accepts
// exactly `options` (and -h/--help), and the bash completion reads them from the help.
struct Verb {
    std::string_view name;
    std::string_view synopsis;    // what follows "zendrel-cli NAME"; several forms split by '\n'
    std::string_view summary;     // one line for the general usage
    std::string_view description; // the first paragraphs of `zendrel-cli help NAME`
    std::span<const OptionSpec> options;
    std::span<const ExitStatusSpec> exitStatuses;
    std::string_view example;     // one or more command lines, split by '\n'
    int (*run)(const Arguments& arguments);
    // True for verbs whose operands may themselves start with '-' (values to write): the
    // options then end at the first operand.
    bool optionsBeforeOperands = false;
};

// The shared option of every verb that reads a document: JSON Lines whatever the name says.
inline constexpr OptionSpec kLinesOption{"--lines", "", "read FILE as JSON Lines (standard input is JSON without it)", ""};

// A verb's parsed arguments: the options given, in order, and the operands.
class Arguments {
public:
    explicit Arguments(const Verb& verb) : m_verb(&verb) {}

    const Verb& verb() const { return *m_verb; }
    bool has(std::string_view option) const;
    // The value of the last occurrence of an option that takes one.
    std::optional<std::string_view> value(std::string_view option) const;
    // Every value of an option that may be repeated, in order.
    std::vector<std::string_view> values(std::string_view option) const;
    const std::vector<std::string_view>& operands() const { return m_operands; }

    // Prints "zendrel-cli: {message}" and the verb's usage on standard error; returns 64.
    int usageError(std::string_view message) const;

private:
    friend std::optional<int> parseArguments(const Verb&, int, char**, Arguments&);
    const Verb* m_verb;
    std::vector<std::pair<std::string_view, std::string_view>> m_options;
    std::vector<std::string_view> m_operands;
};

// Parses the arguments after the verb's name into `out`. Answers an exit status when the run
// is already decided: 0 after printing the help for -h/--help, 64 after a usage error.
// "--" ends the options; "-" and negative numbers are operands.
std::optional<int> parseArguments(const Verb& verb, int argc, char** argv, Arguments& out);

} // namespace zendrel::cli
