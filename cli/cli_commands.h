#pragma once
// The verbs of zendrel-cli and the exit statuses they share.
//
// A verb is one row: its `Verb` (cli_options.h) is defined in cli/<verb>_command.cpp, declared
// below and listed in the verb table of main.cpp. Its help, -h/--help, the parsing of its
// options and the bash completion all follow from that row. Its `run` gets the parsed
// `Arguments` and answers one of the exit statuses below:
// - FILE operands are read through cli_input.h (readFileOperand, readDocumentOperand,
//   readValueOperands), which bring "-" for standard input and --lines (kLinesOption);
// - data is written only through standardOutput() (cli_output.h); once a write answers false
//   the verb may stop, and the end of the run keeps a closed pipe quiet;
// - a wrong usage is arguments.usageError(message), every other failure or notice one line
//   through reportError or reportNotice; nothing prints to stdout or stderr directly.
// The README's "Adding a verb" shows a whole row.

#include "cli/cli_options.h"

namespace zendrel::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;     // the document or an edit was refused, or a check found problems
inline constexpr int kExitParseError = kExitRefused; // the same status, by the name the first verbs used
inline constexpr int kExitReadFailure = 2; // a file or a standard stream could not be read or written
inline constexpr int kExitConflict = 3;    // set: the file changed on disk since it was read
inline constexpr int kExitUsage = 64;
inline constexpr int kExitInternal = 70;   // a fault of the program itself

// Every exit status of every verb, listed once in --help and in the README; a verb's own help
// words the ones it uses for what it does.
inline constexpr ExitStatusSpec kExitStatuses[] = {
    {kExitOk, "success"},
    {kExitRefused, "the input did not pass: a parse error, no fitting value at PATHKEY, a refused edit or key, problems found"},
    {kExitReadFailure, "a file, a standard stream or the credential store could not be read, held in memory or written"},
    {kExitConflict, "set: FILE changed on disk since it was read; nothing was written"},
    {kExitUsage, "wrong usage (the usage goes to standard error)"},
    {kExitInternal, "a fault of zendrel-cli itself"},
};

extern const Verb kParseVerb;
extern const Verb kSetVerb;
extern const Verb kTableVerb;
extern const Verb kFlatVerb;
extern const Verb kInferVerb;
extern const Verb kValidateVerb;
extern const Verb kQueryVerb;
extern const Verb kSearchVerb;
extern const Verb kSkeletonVerb;
extern const Verb kFactsVerb;
extern const Verb kKeyVerb;

} // namespace zendrel::cli
