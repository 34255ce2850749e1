#pragma once
// What zendrel-cli query and search share: their options and exit statuses, reading the
// document, running to the end, and printing the match set.

#include "cli/cli_options.h"
#include "core/document_store.h"
#include "find/find_run.h"

#include <functional>
#include <memory>
#include <string_view>

namespace zendrel::cli {

inline constexpr OptionSpec kFindOptions[] = {
    {"--keys", "", "print path keys such as [\"rows\",0] instead of display paths", ""},
    kLinesOption,
};

// Makes the run over the document once it has been read.
using FindRunFactory = std::function<std::unique_ptr<FindRun>(const DocumentStore& store, std::string_view text)>;

// False after a usage error (its status in `status`) unless the operands are FILE and one text.
bool checkFindOperands(const Arguments& arguments, int& status);

// Reads FILE, runs the run to its end and prints one line per match (display paths, or path
// keys with --keys), then "{n} matches" or "{n}+ matches (capped)" as a notice. Returns the exit
// status. The operands must have passed checkFindOperands.
int runFindVerb(const Arguments& arguments, const FindRunFactory& makeRun);

} // namespace zendrel::cli
