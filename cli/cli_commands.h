#pragma once
// The subcommands of zendrel-cli. Each takes the arguments after its own name.

namespace zendrel::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitParseError = 1;
inline constexpr int kExitReadFailure = 2;
inline constexpr int kExitUsage = 64;

const char* usageText();

// zendrel-cli parse [--indent | --stats] FILE
int runParseCommand(int argc, char** argv);
// zendrel-cli set FILE PATHKEY VALUE [PATHKEY VALUE ...]
int runSetCommand(int argc, char** argv);
// zendrel-cli table FILE PATHKEY --format tsv|csv|md|xlsx [--output OUT] [--flipped]
int runTableCommand(int argc, char** argv);
// zendrel-cli flat FILE --format tsv|csv|md|xlsx [--output OUT]
int runFlatCommand(int argc, char** argv);
// zendrel-cli infer FILE PATHKEY --ts|--schema
int runInferCommand(int argc, char** argv);
// zendrel-cli validate FILE SCHEMA
int runValidateCommand(int argc, char** argv);

} // namespace zendrel::cli
