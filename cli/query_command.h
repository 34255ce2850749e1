#pragma once
// What zendrel-cli query and search share: reading the document, running to the end, and
// printing the match set.

#include "core/document_store.h"
#include "find/find_run.h"

#include <functional>
#include <memory>
#include <optional>

namespace zendrel::cli {

// Checks a verb's text before the file is read: an exit status refuses it.
using FindTextCheck = std::function<std::optional<int>(const char* text)>;
// Makes the run over the document once it has been read.
using FindRunFactory = std::function<std::unique_ptr<FindRun>(const DocumentStore& store, const char* text)>;

// Runs `VERB [--keys] FILE TEXT`: checks TEXT, reads FILE, runs the run to its end and prints one
// line per match (display paths, or path keys with --keys), then the summary line on standard
// error. Returns the exit status.
int runFindVerb(int argc, char** argv, const FindTextCheck& check, const FindRunFactory& makeRun);

} // namespace zendrel::cli
