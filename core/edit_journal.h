#pragma once
// The edits of one document: applies each committed scalar to the Document store, keeps undo
// and redo stacks, and keeps the latest value per edited Path (the entries a save writes).
//
// Saving runs in the background while the user may keep editing. A save takes a snapshot()
// of the entries; when it succeeds, clearSaved(snapshot) keeps an entry for every Path where
// the store may differ from the written file: an entry whose value is still the one written
// goes, an entry changed since stays (dirty) for the next save, and an entry that was written
// and then undone during the save comes back with the store's current value. Both stacks are
// emptied, so undo never reaches back across a save.

#include "core/document_store.h"
#include "core/path.h"
#include "core/scalar.h"
#include "core/scalar_entry.h"

#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace zendrel {

struct JournalEntry {
    Path path;
    Scalar value;
};

struct ChangeRecord {
    Path path;
    Scalar before;
    Scalar after;
    bool hadEntry = false;
    std::optional<Scalar> prevEntryValue; // set exactly when hadEntry
};

// The entries a save writes, taken when it starts.
struct JournalSnapshot {
    std::vector<JournalEntry> entries;
};

class EditJournal {
public:
    // The store must outlive the journal.
    explicit EditJournal(DocumentStore& store) : m_store(&store) {}

    // Reads `text` as a scalar entry and sets it at `path` when it differs from the current
    // value. Fails, changing nothing, on a bad entry, a Path that does not lead to a scalar,
    // a read-only store or a change the store refuses.
    ScalarEntryResult commit(const Path& path, std::string_view text);
    bool undo();
    bool redo();

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    bool isDirty() const { return !m_entries.empty(); }

    // The latest value per edited Path, in the order the Paths were first added.
    std::vector<JournalEntry> entries() const;
    JournalSnapshot snapshot() const;
    // Empties the entries and both stacks.
    void clear();
    // After a save of `saved` succeeded: forgets what it wrote, keeps later changes.
    void clearSaved(const JournalSnapshot& saved);

    const std::vector<ChangeRecord>& undoStack() const { return m_undo; }
    const std::vector<ChangeRecord>& redoStack() const { return m_redo; }

private:
    struct Entry {
        std::string key;
        JournalEntry entry;
    };
    const Entry* findEntry(const std::string& key) const;
    void putEntry(const Path& path, const Scalar& value);
    void removeEntry(const std::string& key);
    bool apply(const Path& path, const Scalar& value);

    DocumentStore* m_store;
    std::list<Entry> m_order;
    std::unordered_map<std::string, std::list<Entry>::iterator> m_entries;
    std::vector<ChangeRecord> m_undo;
    std::vector<ChangeRecord> m_redo;
};

} // namespace zendrel
