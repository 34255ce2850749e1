#pragma once
// Turns a file's name and text into a Document store, or the located first syntax error.

#include "core/document_store.h"
#include "core/parse_error.h"
#include "core/text_buffer.h"

#include <atomic>
#include <optional>
#include <string_view>

namespace zendrel {

struct ReadResult {
    std::optional<DocumentStore> store;
    std::optional<ParseError> error; // set exactly when store is not, unless cancelled
    bool cancelled = false;          // the read was stopped through its cancel flag
};

// Chooses the reader by the name's extension: .json strict JSON; .jsonl/.ndjson JSON Lines
// (read-only); anything else JSON first, then JSON Lines. The text must be valid UTF-8.
// Setting `*cancel` (from any thread) stops the read within a value; it then answers cancelled.
ReadResult readDocument(std::string_view fileName, Text text, const std::atomic<bool>* cancel = nullptr);

// The two readers on their own. The text must be valid UTF-8.
ReadResult readJson(Text text, const std::atomic<bool>* cancel = nullptr);
ReadResult readJsonLines(Text text, const std::atomic<bool>* cancel = nullptr);

// Convenience for tests and tools: copies `text` into a buffer first.
ReadResult readDocument(std::string_view fileName, std::string_view text);

} // namespace zendrel
