#pragma once
// Generated JSON documents for the grid benchmarks and screenshots.

#include "core/document_store.h"

#include <optional>
#include <string>

namespace zendrel::samples {

// A root object with a table of `rows` records (about 10 values each) and a small config.
std::string records(int rows);
// A deeply nested configuration object.
std::string deepConfig();

// The document a grid benchmark runs on: the file named by its first argument, else
// records(23000); the store is left empty (and the failure said) when it does not parse.
struct BenchDocument {
    std::string text;
    std::string name;
    std::optional<DocumentStore> store;
};
BenchDocument benchDocument(int argc, char** argv);

} // namespace zendrel::samples
