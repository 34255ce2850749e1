/*
 * Tests an EditJournal bound to a DocumentStore: a commit parses scalar text, writes it into the
 * store and pushes a change record, undo and redo move records between two stacks, and the entries
 * map each path key to its latest value in the order the key was first added. The helpers read a
 * document from text, read a value back as JSON text ("absent" when the path leads nowhere) and
 * list entries as key=value strings. The snapshot and clearSaved tests model a save that runs
 * while edits go on. Afterwards an entry remains only where the store still differs from what the
 * snapshot saved, and both stacks are empty.
 */
#include "core/edit_journal.h"

#include "core/read_document.h"
#include "core/text_forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zendrel {
namespace {

// One segment naming a key of the root object.
Path keyPath(std::string key) { return {PathSegment::ofKey(std::move(key))}; }

// The name goes to readDocument along with the text, so the d.jsonl name below gives a document
// that the journal refuses to edit.
DocumentStore open(std::string_view name, std::string_view text)
{
    ReadResult r = readDocument(name, text);
    EXPECT_TRUE(r.store) << (r.error ? r.error->text() : "");
    return std::move(*r.store);
}

// An empty path gives the whole document, so a test can compare everything at once.
std::string valueText(const DocumentStore& store, const Path& path)
{
    std::optional<NodeId> node = store.valueAt(path);
    return node ? jsonText(store, *node) : "absent";
}

// Entries as `key=value` JSON texts, in the journal's order.
std::vector<std::string> entryTexts(const EditJournal& journal)
{
    std::vector<std::string> out;
    // pathKey writes a key path as ["n"], so an entry reads ["n"]="42".
    for (const JournalEntry& e : journal.entries()) out.push_back(pathKey(e.path) + "=" + jsonText(e.value));
    return out;
}

using Texts = std::vector<std::string>;

// The string "42" replaces the number 42, so the kind changes while the text looks alike. The
// record has no previous entry, because the path had none before this commit.
TEST(EditJournal, CommitSetsTheStoreAndRecordsOneChange)
{
    DocumentStore store = open("d.json", R"({"n":42,"s":"123"})");
    EditJournal journal(store);
    ScalarEntryResult r = journal.commit(keyPath("n"), "\"42\"");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.type, ValueKind::String);
    EXPECT_EQ(valueText(store, keyPath("n")), "\"42\"");
    ASSERT_EQ(journal.undoStack().size(), 1u);
    const ChangeRecord& record = journal.undoStack().back();
    EXPECT_EQ(jsonText(record.before), "42");
    EXPECT_EQ(jsonText(record.after), "\"42\"");
    EXPECT_FALSE(record.hadEntry);
    EXPECT_FALSE(record.prevEntryValue);
    EXPECT_EQ(entryTexts(journal), (Texts{R"(["n"]="42")"}));
}

TEST(EditJournal, SameValueRecordsNothing)
{
    DocumentStore store = open("d.json", R"({"n":42,"z":0,"s":"123"})");
    EditJournal journal(store);
    // Each text parses to a value equal to the stored one: 42.0 equals 42, -0 equals 0 and "123"
    // is the same string. So a successful commit can still record nothing.
    for (auto [key, text] : {std::pair{"n", "42.0"}, {"z", "-0"}, {"s", "\"123\""}}) {
        ScalarEntryResult r = journal.commit(keyPath(key), text);
        EXPECT_TRUE(r.ok) << key;
    }
    // The editor starts a string cell with text that enters the same string again.
    EXPECT_TRUE(journal.commit(keyPath("s"), editText(Scalar::fromString("123"))).ok);
    EXPECT_FALSE(journal.isDirty());
    EXPECT_FALSE(journal.canUndo());
}

TEST(EditJournal, FailuresChangeNothing)
{
    DocumentStore store = open("d.json", R"({"n":1,"o":{"a":1}})");
    EditJournal journal(store);
    struct Case { Path path; const char* text; const char* error; };
    // Three failures for three reasons: a number beyond the double range, an object where a scalar
    // is needed, and a key the document lacks.
    for (const Case& c : {Case{keyPath("n"), "1e400", "Number out of range"},
                          Case{keyPath("o"), "1", "Path does not lead to a scalar value"},
                          Case{keyPath("missing"), "1", "Path does not lead to a scalar value"}}) {
        ScalarEntryResult r = journal.commit(c.path, c.text);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
    }
    // The whole document is compared, to show that no failed commit wrote part of its value.
    EXPECT_EQ(valueText(store, {}), R"({"n":1,"o":{"a":1}})");
    EXPECT_FALSE(journal.isDirty());
    EXPECT_FALSE(journal.canUndo());
}

TEST(EditJournal, RefusedRootChangeLeavesNoTrace)
{
    DocumentStore store = open("d.json", "7");
    EditJournal journal(store);
    // The empty path is the root; even a scalar root cannot be replaced.
    ScalarEntryResult r = journal.commit({}, "8");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Cannot replace the root value");
    EXPECT_EQ(valueText(store, {}), "7");
    EXPECT_FALSE(journal.isDirty());
    EXPECT_FALSE(journal.canUndo());
}

TEST(EditJournal, ReadOnlyDocumentIsNeverEdited)
{
    DocumentStore store = open("d.jsonl", "{\"a\":1}\n");
    EditJournal journal(store);
    // Rows of a .jsonl document are addressed by index first, then by key.
    Path path{PathSegment::ofIndex(0), PathSegment::ofKey("a")};
    EXPECT_FALSE(journal.commit(path, "2").ok);
    EXPECT_EQ(valueText(store, path), "1");
    EXPECT_FALSE(journal.isDirty());
}

TEST(EditJournal, ChangedAndBackIsDirtyUntilBothAreUndone)
{
    DocumentStore store = open("d.json", R"({"a":1})");
    EditJournal journal(store);
    // The second commit restores the file's value 1, yet the journal stays dirty with the entry
    // a=1. The record keeps hadEntry and the previous entry value 2 so that undo can put the entry
    // back as it was.
    ASSERT_TRUE(journal.commit(keyPath("a"), "2").ok);
    ASSERT_TRUE(journal.commit(keyPath("a"), "1").ok);
    EXPECT_TRUE(journal.isDirty());
    EXPECT_EQ(entryTexts(journal), (Texts{R"(["a"]=1)"}));
    const ChangeRecord& second = journal.undoStack().back();
    EXPECT_TRUE(second.hadEntry);
    EXPECT_EQ(jsonText(*second.prevEntryValue), "2");

    // Undoing the second change brings back the entry a=2; undoing the first removes the entry,
    // and the journal is clean again. Redo then replays both changes in order.
    ASSERT_TRUE(journal.undo());
    EXPECT_EQ(valueText(store, keyPath("a")), "2");
    EXPECT_EQ(entryTexts(journal), (Texts{R"(["a"]=2)"}));
    ASSERT_TRUE(journal.undo());
    EXPECT_EQ(valueText(store, keyPath("a")), "1");
    EXPECT_FALSE(journal.isDirty());
    EXPECT_FALSE(journal.undo());
    EXPECT_TRUE(journal.canRedo());

    ASSERT_TRUE(journal.redo());
    ASSERT_TRUE(journal.redo());
    EXPECT_FALSE(journal.redo());
    EXPECT_EQ(valueText(store, keyPath("a")), "1");
    EXPECT_EQ(entryTexts(journal), (Texts{R"(["a"]=1)"}));
}

TEST(EditJournal, NewCommitAfterUndoEmptiesRedo)
{
    DocumentStore store = open("d.json", R"({"a":1,"b":2})");
    EditJournal journal(store);
    // Once a is undone, committing b discards the redo of a; the store keeps a at 1.
    ASSERT_TRUE(journal.commit(keyPath("a"), "10").ok);
    ASSERT_TRUE(journal.undo());
    ASSERT_TRUE(journal.canRedo());
    ASSERT_TRUE(journal.commit(keyPath("b"), "20").ok);
    EXPECT_FALSE(journal.canRedo());
    EXPECT_FALSE(journal.redo());
    EXPECT_EQ(valueText(store, {}), R"({"a":1,"b":20})");
}

TEST(EditJournal, EntriesKeepFirstAddedOrder)
{
    DocumentStore store = open("d.json", R"({"a":1,"b":2,"c":3})");
    EditJournal journal(store);
    // Updating a key keeps its place; removing it by undo and committing it again puts it at the
    // end.
    ASSERT_TRUE(journal.commit(keyPath("a"), "10").ok);
    ASSERT_TRUE(journal.commit(keyPath("b"), "20").ok);
    ASSERT_TRUE(journal.commit(keyPath("a"), "11").ok); // update keeps its place
    EXPECT_EQ(entryTexts(journal), (Texts{R"(["a"]=11)", R"(["b"]=20)"}));
    ASSERT_TRUE(journal.undo()); // a back to 10: still first
    ASSERT_TRUE(journal.undo()); // b removed
    ASSERT_TRUE(journal.undo()); // a removed
    ASSERT_TRUE(journal.commit(keyPath("c"), "30").ok);
    ASSERT_TRUE(journal.commit(keyPath("a"), "12").ok); // re-added: goes to the end
    EXPECT_EQ(entryTexts(journal), (Texts{R"(["c"]=30)", R"(["a"]=12)"}));
}

TEST(EditJournal, ClearEmptiesEverything)
{
    DocumentStore store = open("d.json", R"({"a":1})");
    EditJournal journal(store);
    // clear drops the entries and both stacks but never touches the store, which keeps 2 from
    // before the undo.
    ASSERT_TRUE(journal.commit(keyPath("a"), "2").ok);
    ASSERT_TRUE(journal.commit(keyPath("a"), "3").ok);
    ASSERT_TRUE(journal.undo());
    journal.clear();
    EXPECT_FALSE(journal.isDirty());
    EXPECT_FALSE(journal.canUndo());
    EXPECT_FALSE(journal.canRedo());
    EXPECT_EQ(valueText(store, keyPath("a")), "2");
}

// What the file holds after a save of `snapshot`, as path key -> value text, is what the
// journal must keep in step with the store.
TEST(EditJournal, ClearSavedKeepsChangesMadeWhileSaving)
{
    // Trace: the snapshot saves a=10, b=20 and c=30. Then d goes to 40, is undone and goes to 41;
    // b goes to 21; c goes to 31 and is undone back to 30. Afterwards a and c match the saved file
    // and lose their entries, while b=21 and d=41 keep theirs.
    DocumentStore store = open("d.json", R"({"a":1,"b":2,"c":3,"d":4})");
    EditJournal journal(store);
    ASSERT_TRUE(journal.commit(keyPath("a"), "10").ok);
    ASSERT_TRUE(journal.commit(keyPath("b"), "20").ok);
    ASSERT_TRUE(journal.commit(keyPath("c"), "30").ok);
    JournalSnapshot saving = journal.snapshot();
    EXPECT_EQ(saving.entries.size(), 3u);

    ASSERT_TRUE(journal.commit(keyPath("d"), "40").ok);  // new while saving
    ASSERT_TRUE(journal.undo());                         // ...and undone again
    ASSERT_TRUE(journal.commit(keyPath("d"), "41").ok);
    ASSERT_TRUE(journal.commit(keyPath("b"), "21").ok);  // changed again while saving
    ASSERT_TRUE(journal.commit(keyPath("c"), "31").ok);
    ASSERT_TRUE(journal.undo());                         // c back to 30, as saved
    journal.clearSaved(saving);

    // a and c hold what the file now holds; b and d still differ from it.
    EXPECT_EQ(entryTexts(journal), (Texts{R"(["b"]=21)", R"(["d"]=41)"}));
    EXPECT_FALSE(journal.canUndo());
    EXPECT_FALSE(journal.canRedo());
}

TEST(EditJournal, ClearSavedRestoresAnEntryUndoneWhileSaving)
{
    // After the undo the store holds 1 while the file written holds 2. So clearSaved adds an entry
    // a=1 for the difference even though the journal was not dirty.
    DocumentStore store = open("d.json", R"({"a":1})");
    EditJournal journal(store);
    ASSERT_TRUE(journal.commit(keyPath("a"), "2").ok);
    JournalSnapshot saving = journal.snapshot();
    ASSERT_TRUE(journal.undo()); // the store says 1, the file being written says 2
    EXPECT_FALSE(journal.isDirty());
    journal.clearSaved(saving);
    EXPECT_EQ(entryTexts(journal), (Texts{R"(["a"]=1)"}));
}

TEST(EditJournal, ClearSavedWithoutLaterEditsIsClean)
{
    DocumentStore store = open("d.json", R"({"a":1,"b":2})");
    EditJournal journal(store);
    ASSERT_TRUE(journal.commit(keyPath("a"), "2").ok);
    ASSERT_TRUE(journal.commit(keyPath("b"), "3").ok);
    ASSERT_TRUE(journal.undo());
    // A snapshot taken just before clearSaved saves exactly the store, so nothing stays dirty and
    // the pending redo of b is dropped.
    journal.clearSaved(journal.snapshot());
    EXPECT_FALSE(journal.isDirty());
    EXPECT_FALSE(journal.canUndo());
    EXPECT_FALSE(journal.canRedo());
}

} // namespace
} // namespace zendrel
