#pragma once
// Turns a file's name and text into a Document store, or the located first syntax error.

#include "core/document_store.h"
#include "core/parse_error.h"
#include "core/text_buffer.h"

#include <atomic>
#include <optional>
#include <string>
#include <string_view>

namespace zendrel {

struct ReadResult {
    std::optional<DocumentStore> store;
    std::optional<ParseError> error; // the text is not valid
    // The text could not be held (out of memory, more values than a store can number), e.g.
    // "Not enough memory to open {name}". Exactly one of store, error and failure is set, unless
    // the read was cancelled.
    std::optional<std::string> failure;
    bool cancelled = false; // the read was stopped through its cancel flag
};

// Chooses the reader by the name's extension: .json strict JSON; .jsonl/.ndjson JSON Lines
// (read-only); anything else JSON first, then JSON Lines. The text must be valid UTF-8. Never
// throws: running out of memory is a failure, and whatever was built is freed.
// Setting `*cancel` (from any thread) stops the read within a value; it then answers cancelled.
ReadResult readDocument(std::string_view fileName, Text text, const std::atomic<bool>* cancel = nullptr);

// The two readers on their own. The text must be valid UTF-8; they throw std::bad_alloc or
// std::length_error when the document cannot be held.
ReadResult readJson(Text text, const std::atomic<bool>* cancel = nullptr);
ReadResult readJsonLines(Text text, const std::atomic<bool>* cancel = nullptr);

// Convenience for tests and tools: copies `text` into a buffer first.
ReadResult readDocument(std::string_view fileName, std::string_view text);

} // namespace zendrel
