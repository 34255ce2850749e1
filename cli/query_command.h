#pragma once
// What zendrel-cli query and search share: reading the document, running to the end, and
// printing the match set.

#include "core/document_store.h"
#include "find/find_run.h"

#include <functional>
#include <memory>

namespace zendrel::cli {

// Makes the run over a store that has been read; the text argument is the verb's last one.
using FindRunFactory = std::function<std::unique_ptr<FindRun>(const DocumentStore& store)>;

// Reads `[--keys] FILE TEXT` from the arguments into `file` and `text`; false on wrong usage.
bool readFindArguments(int argc, char** argv, const char*& file, const char*& text, bool& keys);

// Reads FILE, runs the run to its end and prints one line per match (display paths, or path keys
// with `keys`), then the summary line on standard error. Returns the exit status.
int printFindResult(const char* file, bool keys, const FindRunFactory& makeRun);

} // namespace zendrel::cli
