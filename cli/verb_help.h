#pragma once
// The help texts of zendrel-cli, rendered from the verb table, and the dispatch of a command
// line to --help, --version, `help VERB` or a verb.

#include "cli/cli_options.h"

#include <span>
#include <string>

namespace zendrel::cli {

using VerbTable = std::span<const Verb* const>;

// "zendrel-cli {version}": the application's version.
std::string versionText();
// The general usage: every verb's synopsis and summary, FILE, options and all exit statuses.
std::string generalUsage(VerbTable verbs);
// The "usage: zendrel-cli VERB …" lines of one verb.
std::string verbUsage(const Verb& verb);
// A verb's own help: usage, description, options, exit statuses and an example.
std::string verbHelp(const Verb& verb);

// Runs a whole command line (argv[0] is the program) and answers the exit status.
int runCommandLine(VerbTable verbs, int argc, char** argv);

} // namespace zendrel::cli
