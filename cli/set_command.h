#pragma once
// zendrel-cli set: edits scalar values of a JSON file in place, as the window's editor and Save
// would (its exit statuses are in its help, set_command.cpp).

#include "cli/cli_commands.h"

namespace zendrel::cli {

inline constexpr int kExitSetRefused = kExitRefused;   // not a scalar, a refused value, read-only, unparsable
inline constexpr int kExitSetConflict = kExitConflict; // the file changed on disk since it was read

// zendrel-cli set FILE PATHKEY VALUE [PATHKEY VALUE ...]
int runSetCommand(const Arguments& arguments);

} // namespace zendrel::cli
