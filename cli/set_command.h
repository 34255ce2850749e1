#pragma once
// zendrel-cli set: edits scalar values of a JSON file in place, as the window's editor and Save
// would (the exit codes are listed in set_command.cpp).

namespace zendrel::cli {

inline constexpr int kExitSetRefused = 1;  // not a scalar, a refused value, read-only, unparsable
inline constexpr int kExitSetConflict = 3; // the file changed on disk since it was read

// zendrel-cli set FILE PATHKEY VALUE [PATHKEY VALUE ...]; argv holds the arguments after "set".
int runSetCommand(int argc, char** argv);

} // namespace zendrel::cli
