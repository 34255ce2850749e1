/*
 * Keeps a document's edits. commit parses the entry, checks the store, applies the change, then
 * pushes a ChangeRecord and stores the latest value for the path. Entries live in the m_order list
 * in first-added order; m_entries indexes them by pathKey through list iterators, which stay valid
 * as other entries come and go. undo and redo re-apply the recorded before or after value through
 * the store, then restore the entry to match. clearSaved reconciles entries with what a finished
 * save wrote and empties both stacks.
 */
#include "core/edit_journal.h"

namespace zendrel {

ScalarEntryResult EditJournal::commit(const Path& path, std::string_view text)
{
    ScalarEntryResult parsed = parseScalarEntry(text);
    if (!parsed.ok) return parsed;
    if (m_store->readOnly())
        return ScalarEntryResult::failure("Opened read-only (JSON Lines / log). Editing is disabled.");
    std::optional<NodeId> node = m_store->valueAt(path);
    if (!node || m_store->isContainer(*node))
        return ScalarEntryResult::failure("Path does not lead to a scalar value");
    Scalar before = m_store->scalar(*node);
    // An unchanged value succeeds with no undo step and no entry.
    if (before.sameValue(parsed.value)) return parsed;
    // The store goes first: a refused change must leave no trace in the journal.
    if (std::optional<std::string> refused = m_store->setValueAt(path, parsed.value))
        return ScalarEntryResult::failure(std::move(*refused));
    ChangeRecord record{path, std::move(before), parsed.value, false, std::nullopt};
    // Read before putEntry replaces it: after committing 1 then 2 at one path, the second record
    // keeps 1, so undoing it puts 1 back.
    if (const Entry* e = findEntry(pathKey(path))) {
        record.hadEntry = true;
        record.prevEntryValue = e->entry.value;
    }
    m_undo.push_back(std::move(record));
    // A new change invalidates everything that was undone.
    m_redo.clear();
    putEntry(path, parsed.value);
    return parsed;
}

bool EditJournal::undo()
{
    // If the store refuses, both stacks and the entries stay as they were.
    if (m_undo.empty() || !apply(m_undo.back().path, m_undo.back().before)) return false;
    ChangeRecord record = std::move(m_undo.back());
    m_undo.pop_back();
    if (record.hadEntry) putEntry(record.path, *record.prevEntryValue);
    else removeEntry(pathKey(record.path));
    m_redo.push_back(std::move(record));
    return true;
}

bool EditJournal::redo()
{
    if (m_redo.empty() || !apply(m_redo.back().path, m_redo.back().after)) return false;
    ChangeRecord record = std::move(m_redo.back());
    m_redo.pop_back();
    putEntry(record.path, record.after);
    m_undo.push_back(std::move(record));
    return true;
}

std::vector<JournalEntry> EditJournal::entries() const
{
    std::vector<JournalEntry> out;
    out.reserve(m_order.size());
    for (const Entry& e : m_order) out.push_back(e.entry);
    return out;
}

JournalSnapshot EditJournal::snapshot() const
{
    return {entries()};
}

void EditJournal::clear()
{
    m_order.clear();
    m_entries.clear();
    m_undo.clear();
    m_redo.clear();
}

void EditJournal::clearSaved(const JournalSnapshot& saved)
{
    for (const JournalEntry& written : saved.entries) {
        std::string key = pathKey(written.path);
        if (const Entry* e = findEntry(key)) {
            // An entry changed since the save started stays dirty for the next save.
            if (e->entry.value.sameValue(written.value)) removeEntry(key);
            continue;
        }
        // Undone while the save ran: the file now holds the written value, the store may not.
        std::optional<NodeId> node = m_store->valueAt(written.path);
        if (!node || m_store->isContainer(*node)) continue;
        Scalar current = m_store->scalar(*node);
        // An entry is restored only when the store now differs from what the file holds.
        if (!current.sameValue(written.value)) putEntry(written.path, current);
    }
    m_undo.clear();
    m_redo.clear();
}

const EditJournal::Entry* EditJournal::findEntry(const std::string& key) const
{
    auto it = m_entries.find(key);
    // Points at the element inside m_order, valid until removeEntry erases it.
    return it == m_entries.end() ? nullptr : &*it->second;
}

void EditJournal::putEntry(const Path& path, const Scalar& value)
{
    std::string key = pathKey(path);
    if (auto it = m_entries.find(key); it != m_entries.end()) {
        it->second->entry.value = value;
        return;
    }
    m_order.push_back(Entry{key, JournalEntry{path, value}});
    m_entries.emplace(std::move(key), std::prev(m_order.end()));
}

void EditJournal::removeEntry(const std::string& key)
{
    if (auto it = m_entries.find(key); it != m_entries.end()) {
        m_order.erase(it->second);
        m_entries.erase(it);
    }
}

bool EditJournal::apply(const Path& path, const Scalar& value)
{
    // No failure text from the store means the value was set.
    return !m_store->setValueAt(path, value).has_value();
}

} // namespace zendrel
