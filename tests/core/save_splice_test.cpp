/*
 * Checks that a save splices each journal edit into the document text as read, so only the
 * characters of the edited scalar tokens change. Layout, line endings, escapes and untouched
 * number spellings stay as they were. The helpers read a document into a store, commit typed text
 * through an EditJournal addressed by path-key strings, and pass the store's text buffer and the
 * journal entries to SaveWorker::run. Other tests call spliceEntries directly to pin the abort
 * messages, and take a snapshot at save start to show how edits and undo made during a save are
 * written by the next save.
 */
#include "core/save_splice.h"
#include "core/save_worker.h"

#include "core/read_document.h"
#include "core/text_forms.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zendrel {
namespace {

using Edits = std::vector<std::pair<std::string, std::string>>; // path key, typed text

DocumentStore open(std::string_view text)
{
    // Reads under a fixed file name and moves the store out of the result; when reading fails, the
    // reader's error text is attached to the non-fatal failure.
    ReadResult r = readDocument("doc.json", text);
    EXPECT_TRUE(r.store) << (r.error ? r.error->text() : "");
    return std::move(*r.store);
}

// Converts each key string to a Path and commits the typed text in list order, so a later edit to
// the same path is committed after an earlier one.
void commitAll(EditJournal& journal, const Edits& edits)
{
    for (const auto& [key, typed] : edits) {
        std::optional<Path> path = pathFromKey(key);
        // ASSERT_* in a void helper returns only from the helper, so the calling test keeps
        // running after a bad key or a refused commit.
        ASSERT_TRUE(path) << key;
        ScalarEntryResult r = journal.commit(*path, typed);
        ASSERT_TRUE(r.ok) << key << ": " << r.error;
    }
}

// Reads `text`, commits the edits through a journal and splices them on a save worker.
SaveReply save(std::string_view text, const Edits& edits)
{
    DocumentStore store = open(text);
    EditJournal journal(store);
    commitAll(journal, edits);
    // The reply holds either the spliced text or an error string; no store is changed here.
    return SaveWorker::run(SaveRequest{store.textBuffer(), journal.entries()});
}

std::string savedText(std::string_view text, const Edits& edits)
{
    SaveReply reply = save(text, edits);
    EXPECT_TRUE(reply.ok) << reply.error;
    // Returning an empty string on failure lets the caller's comparison report a mismatch rather
    // than read a text the reply does not hold.
    return reply.ok ? std::string(reply.text->view()) : std::string();
}

// Builds a path of key segments only, so a name such as "0" stays a key and never becomes an
// index.
Path keys(std::initializer_list<const char*> names)
{
    Path path;
    for (const char* n : names) path.push_back(PathSegment::ofKey(n));
    return path;
}

struct GoldenCase {
    const char* name;
    std::string text;
    Edits edits;
    std::string expected;
};

// Makes gtest print a parameter by its name rather than as raw struct bytes.
void PrintTo(const GoldenCase& c, std::ostream* os) { *os << c.name; }

class SaveGolden : public testing::TestWithParam<GoldenCase> {};

TEST_P(SaveGolden, ChangesOnlyTheEditedCharacters)
{
    const GoldenCase& c = GetParam();
    // The saved bytes must match the expected text exactly, including untouched spacing and
    // escapes.
    std::string saved = savedText(c.text, c.edits);
    EXPECT_EQ(saved, c.expected);
    // What was written reads back with the edited values.
    DocumentStore reread = open(saved);
    DocumentStore edited = open(c.text);
    EditJournal journal(edited);
    commitAll(journal, c.edits);
    // The saved text must also reread to the same compact JSON as a store with the same edits
    // committed in memory, so the splice and the journal agree on every value.
    EXPECT_EQ(jsonText(reread, reread.root()), jsonText(edited, edited.root()));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, SaveGolden, testing::Values(
    GoldenCase{"tabs_and_crlf",
        "{\r\n\t\"a\": 1.0,\r\n\t\"big\": 12345678901234567890,\r\n\t\"esc\": \"\\u0041\\/\",\r\n\t\"n\": [1E3, -0.0]\r\n}\r\n",
        {{R"(["a"])", "2"}},
        "{\r\n\t\"a\": 2,\r\n\t\"big\": 12345678901234567890,\r\n\t\"esc\": \"\\u0041\\/\",\r\n\t\"n\": [1E3, -0.0]\r\n}\r\n"},
    GoldenCase{"one_line",
        R"({"a":{"b":[1,2,3]},"c":"x","d":true})",
        {{R"(["a","b",1])", "two"}, {R"(["c"])", "null"}, {R"(["d"])", "false"}},
        R"({"a":{"b":[1,"two",3]},"c":null,"d":false})"},
    GoldenCase{"big_integer_kept_beside_an_edit",
        "[12345678901234567890, 5]",
        {{"[1]", "6"}},
        "[12345678901234567890, 6]"},
    GoldenCase{"quote_and_backslash_escaped",
        R"({"s": "old"})",
        {{R"(["s"])", R"(say "hi" \ bye)"}},
        R"({"s": "say \"hi\" \\ bye"})"},
    GoldenCase{"non_ascii_written_as_itself",
        R"({"s": "caf\u00e9", "t": 1})",
        {{R"(["s"])", "th\xC3\xA9" "\xF0\x9F\x98\x80"}},
        "{\"s\": \"th\xC3\xA9\xF0\x9F\x98\x80\", \"t\": 1}"},
    GoldenCase{"number_text_of_the_entry",
        R"([0, 0, 0, 0])",
        {{"[0]", "1.50"}, {"[1]", "1E3"}, {"[2]", "1e21"}, {"[3]", "-0"}},
        R"([1.5, 1000, 1e+21, 0])"},
    GoldenCase{"multibyte_text_before_the_edit",
        "{\"\xC3\xA9\xF0\x9F\x98\x80\": \"\xE2\x82\xAC\", \"n\": 1}",
        {{R"(["n"])", "2"}},
        "{\"\xC3\xA9\xF0\x9F\x98\x80\": \"\xE2\x82\xAC\", \"n\": 2}"},
    GoldenCase{"escaped_key_matched_by_its_text",
        R"({"k\u00e9y": 1, "k\u00e9": 2})",
        {{"[\"k\xC3\xA9y\"]", "3"}},
        R"({"k\u00e9y": 3, "k\u00e9": 2})"},
    GoldenCase{"index_like_keys_found_in_text_order",
        R"({"b": 1, "2": 2, "a": 3, "1": 4})",
        {{R"(["1"])", "40"}, {R"(["b"])", "10"}},
        R"({"b": 10, "2": 2, "a": 3, "1": 40})"},
    GoldenCase{"deep_path_beside_lookalikes",
        R"({"x":[{"id":1},{"id":2,"v":{"id":0}}],"id":9})",
        {{R"(["x",1,"id"])", "20"}},
        R"({"x":[{"id":1},{"id":20,"v":{"id":0}}],"id":9})"},
    GoldenCase{"changed_and_back_written_anew",
        R"({"a": 1.0})",
        {{R"(["a"])", "2"}, {R"(["a"])", "1"}},
        R"({"a": 1})"},
    GoldenCase{"value_inside_bom_less_pretty_json",
        "[\n  {\n    \"s\": \"\"\n  }\n]\n",
        {{R"([0,"s"])", "\"  a \""}},
        "[\n  {\n    \"s\": \"  a \"\n  }\n]\n"},
    // The reader keeps the last of a repeated key, so that occurrence is the one rewritten:
    // the file then reads back with the edit.
    GoldenCase{"repeated_key_rewrites_the_last_occurrence",
        R"({"a": 1, "b": 2, "a": 3})",
        {{R"(["a"])", "9"}},
        R"({"a": 1, "b": 2, "a": 9})"},
    GoldenCase{"repeated_container_key_follows_the_last",
        R"({"a": {"x": 1, "y": 1}, "a": {"x": 2}})",
        {{R"(["a","x"])", "9"}},
        R"({"a": {"x": 1, "y": 1}, "a": {"x": 9}})"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(SaveSplice, TextThatIsNotJsonAborts)
{
    // Repeated keys alone are accepted by the golden cases, so the trailing comma is what makes
    // this text invalid.
    Text text = TextBuffer::fromString(R"({"a": 1, "a": 2,})");
    // The entry list is built by hand as path and Scalar pairs, so the journal and the worker are
    // bypassed.
    SaveReply reply = spliceEntries(SaveRequest{text, {{keys({"a"}), Scalar::fromNumber(5)}}});
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, "Save aborted: the document text is not valid JSON — the journal was kept intact.");
}

TEST(SaveSplice, TwoEditsEqualTwoSequentialSaves)
{
    std::string text = "{\n  \"a\": [1, 2.50],\n  \"b\": {\"c\": \"x\"}\n}\n";
    Edits first{{R"(["a",1])", "7"}};
    Edits second{{R"(["b","c"])", "y\"z"}};
    // One save with both edits must give the same bytes as saving the first, rereading that output
    // and then saving the second, so each splice is independent of the other edits in its request.
    std::string once = savedText(text, {first[0], second[0]});
    std::string stepwise = savedText(savedText(text, first), second);
    EXPECT_EQ(once, stepwise);
    // Only the edited tokens change: 2.50 becomes 7, and the quote typed in y"z is escaped in the
    // written string.
    EXPECT_EQ(once, "{\n  \"a\": [1, 7],\n  \"b\": {\"c\": \"y\\\"z\"}\n}\n");
}

TEST(SaveSplice, LoneSurrogateWrittenAsEscape)
{
    DocumentStore store = open(R"(["\ud800x", 0])");
    std::optional<NodeId> s = store.valueAt({PathSegment::ofIndex(0)});
    ASSERT_TRUE(s);
    // The scalar read from index 0 still holds the lone surrogate; it is written as the new value
    // at index 1.
    SaveRequest request{store.textBuffer(), {{{PathSegment::ofIndex(1)}, store.scalar(*s)}}};
    SaveReply reply = spliceEntries(request);
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.text->view(), R"(["\ud800x", "\ud800x"])");
}

TEST(SaveSplice, NoEntriesKeepsTheTextAsIs)
{
    Text text = TextBuffer::fromString("{ \"a\" : 1 }\r\n");
    // With an empty entry list the reply text equals the input byte for byte, including the inner
    // spaces and the CRLF.
    SaveReply reply = spliceEntries(SaveRequest{text, {}});
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.text->view(), text->view());
}

struct AbortCase {
    const char* name;
    std::string text;
    Path path;
    // The path as the error message prints it, written out by hand for comparison.
    std::string pathKey;
};

void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }

class SaveAbort : public testing::TestWithParam<AbortCase> {};

// Each case's path ends at an object, an array, a missing member, inside a string, past an array's
// end, at the wrong container kind, under a repeated key whose last value is a scalar, or at the
// root.
TEST_P(SaveAbort, EntryThatDoesNotReachAScalarToken)
{
    const AbortCase& c = GetParam();
    Text text = TextBuffer::fromString(c.text);
    // A valid entry comes first, so one bad entry must fail the whole request even after a good
    // one.
    SaveRequest request{text, {{keys({"ok"}), Scalar::fromNumber(5)}, {c.path, Scalar::fromNumber(1)}}};
    SaveReply reply = spliceEntries(request);
    EXPECT_FALSE(reply.ok);
    // workerFailed stays false because the splice refused the request; the worker itself did not
    // fail.
    EXPECT_FALSE(reply.workerFailed);
    EXPECT_EQ(reply.error, "Save aborted: edit at " + c.pathKey +
                               " does not target a scalar token — the journal was kept intact.");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Paths, SaveAbort, testing::Values(
    AbortCase{"object", R"({"ok":0,"o":{"a":1}})", keys({"o"}), R"(["o"])"},
    AbortCase{"array", R"({"ok":0,"o":[1]})", keys({"o"}), R"(["o"])"},
    AbortCase{"missing_key", R"({"ok":0})", keys({"nope"}), R"(["nope"])"},
    AbortCase{"through_a_scalar", R"({"ok":0,"s":"abc"})", keys({"s", "0"}), R"(["s","0"])"},
    AbortCase{"index_past_the_end", R"({"ok":0,"a":[1,2]})", Path{PathSegment::ofKey("a"), PathSegment::ofIndex(2)}, R"(["a",2])"},
    AbortCase{"index_into_an_object", R"({"ok":0,"a":{"0":1}})", Path{PathSegment::ofKey("a"), PathSegment::ofIndex(0)}, R"(["a",0])"},
    AbortCase{"key_into_an_array", R"({"ok":0,"a":[1]})", keys({"a", "0"}), R"(["a","0"])"},
    AbortCase{"last_repeat_is_a_scalar", R"({"ok":0,"a":{"x":1},"a":5})", keys({"a", "x"}), R"(["a","x"])"},
    AbortCase{"root", R"({"ok":0})", Path{}, "[]"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(SaveSplice, OverlappingEntriesAbort)
{
    Text text = TextBuffer::fromString(R"({"a": 1, "b": 2})");
    // Two entries for the same path count as overlapping ranges, even with an entry for another
    // key between them.
    SaveRequest request{text, {{keys({"a"}), Scalar::fromNumber(5)}, {keys({"b"}), Scalar::null()},
                               {keys({"a"}), Scalar::fromNumber(6)}}};
    SaveReply reply = spliceEntries(request);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.error, "Save aborted: edit ranges overlap — the journal was kept intact.");
}

// The save works on copies taken when it starts; edits made before its reply is applied stay
// in the journal and are written by the next save.
TEST(SaveSplice, EditsDuringASaveAreKeptForTheNextSave)
{
    DocumentStore store = open(R"({"a": 1, "b": 2, "c": 3})");
    EditJournal journal(store);
    commitAll(journal, {{R"(["a"])", "10"}, {R"(["b"])", "20"}});
    // The snapshot fixes the entries this save writes; commits made after it are not in the
    // request.
    JournalSnapshot snapshot = journal.snapshot();
    SaveReply reply;
    {
        // The reply is read only after the block closes and the worker is destroyed; the commits
        // inside the block run while this save may still be in progress.
        SaveWorker worker(SaveRequest{store.textBuffer(), snapshot.entries}, [&](SaveReply r) { reply = std::move(r); });
        commitAll(journal, {{R"(["b"])", "21"}, {R"(["c"])", "30"}});
    }
    ASSERT_TRUE(reply.ok) << reply.error;
    // b shows 20, its value at the snapshot, not the 21 committed during the save.
    EXPECT_EQ(reply.text->view(), R"({"a": 10, "b": 20, "c": 3})");
    store.replaceText(reply.text);
    // Only the entries the snapshot covered are cleared, so the later commits to b and c keep the
    // journal dirty.
    journal.clearSaved(snapshot);
    ASSERT_TRUE(journal.isDirty());

    SaveReply next = SaveWorker::run(SaveRequest{store.textBuffer(), journal.entries()});
    ASSERT_TRUE(next.ok) << next.error;
    // This save splices into the text the first save wrote, so a stays 10 even though its entry
    // was cleared.
    EXPECT_EQ(next.text->view(), R"({"a": 10, "b": 21, "c": 30})");
}

TEST(SaveSplice, UndoDuringASaveIsWrittenByTheNextSave)
{
    DocumentStore store = open(R"({"a": 1})");
    EditJournal journal(store);
    commitAll(journal, {{R"(["a"])", "2"}});
    JournalSnapshot snapshot = journal.snapshot();
    SaveReply reply = SaveWorker::run(SaveRequest{store.textBuffer(), snapshot.entries});
    // The undo comes after the snapshot, so the first reply still writes 2.
    ASSERT_TRUE(journal.undo());
    ASSERT_TRUE(reply.ok);
    store.replaceText(reply.text);
    journal.clearSaved(snapshot);
    SaveReply next = SaveWorker::run(SaveRequest{store.textBuffer(), journal.entries()});
    ASSERT_TRUE(next.ok);
    // The undo back to 1 is still pending after clearSaved, so the next save writes it and the
    // text returns to its original value.
    EXPECT_EQ(next.text->view(), R"({"a": 1})");
}

TEST(SaveSplice, ScalarRootDocumentSavesUnchanged)
{
    // A document whose root is a scalar, saved with no edits, keeps its surrounding spaces.
    SaveReply reply = save(" 7 ", {});
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(reply.text->view(), " 7 ");
}

} // namespace
} // namespace zendrel
