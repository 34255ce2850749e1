#pragma once
// The verbs of zendrel-cli and the exit statuses they share. Each verb lives in its own
// <verb>_command.cpp, defines its Verb there and is listed in the verb table of main.cpp.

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
    {kExitRefused, "the input did not pass: a parse error, no fitting value at PATHKEY, a refused edit, problems found"},
    {kExitReadFailure, "a file, standard input or standard output could not be read, held in memory or written"},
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

} // namespace zendrel::cli
