#pragma once
// The save worker's work: writes the journal's entries into the document text, replacing
// exactly the characters of each edited scalar and leaving every other byte as it was.

#include "core/edit_journal.h"
#include "core/text_buffer.h"

#include <string>
#include <vector>

namespace zendrel {

struct SaveRequest {
    Text text;                         // the store's text: last read or saved (shared, not copied)
    std::vector<JournalEntry> entries; // in the journal's order
};

struct SaveReply {
    bool ok = false;
    Text text;          // the new text when ok
    std::string error;  // the failure's message when not ok
    bool workerFailed = false; // the worker broke down rather than refused
    bool outOfMemory = false;  // not ok because the new text could not be built in memory
};

// Locates every entry's token with one streaming tolerant parse that follows only the paths
// leading to entries (memory: the entries plus the new text), then builds the new text in one
// buffer. A key repeated in an object is located at its last occurrence, the one whose value
// reading keeps, so the saved file reads back with the edit. Fails, naming the entry's path
// key, when an entry does not lead to a scalar token, or when two entries' tokens overlap.
SaveReply spliceEntries(const SaveRequest& request);

} // namespace zendrel
