// Save and Save As from the interface side: a real gateway writing real files in a temporary
// folder, the splice on a real save worker, and the toasts, questions and flags the user sees.
#include "edit_fixture.h"
#include "host/fake_command_table.h"

#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

namespace zendrel::test {
namespace {

const std::string kCrlfTabs = "{\r\n\t\"a\": 1.0,\r\n\t\"big\": 12345678901234567890,\r\n\t\"s\": \"\\u00e9t\\u00e9\"\r\n}";

TEST(SaveController, SaveWritesOnlyTheEditedTokenAndClearsTheJournal)
{
    SaveFixture f;
    DocumentTab& tab = f.open("data.json", kCrlfTabs);
    // Replacing 1.0 with 2 changes only those three characters. The CRLFs, tabs, the long integer
    // and the escapes must come back byte for byte.
    f.edit(tab, keyPath({"a"}), "2");
    ASSERT_TRUE(f.save());

    const std::string expected = "{\r\n\t\"a\": 2,\r\n\t\"big\": 12345678901234567890,\r\n\t\"s\": \"\\u00e9t\\u00e9\"\r\n}";
    EXPECT_EQ(readBytes(f.path("data.json")), expected);
    EXPECT_EQ(f.toasts, QStringList{"info: Saved"});
    EXPECT_FALSE(tab.isDirty());
    EXPECT_FALSE(tab.journal->canUndo());
    EXPECT_FALSE(tab.journal->canRedo());
    // After the save the store holds the written bytes, so the next edit splices into what is now
    // on disk.
    EXPECT_EQ(tab.store->text(), expected);
    EXPECT_FALSE(tab.saving);
    EXPECT_FALSE(f.active()->saving);
    // The Save button read "Saving…" while the worker ran, and the pass after the end cleared it.
    ASSERT_GE(f.savingSeen.size(), 2u);
    // The first update-commands pass is the one made when the save started, and the last is the
    // one made after it finished.
    EXPECT_TRUE(f.savingSeen.front());
    EXPECT_FALSE(f.savingSeen.back());

    // The next save splices into the saved text and passes the stamp check of the last write.
    f.edit(tab, keyPath({"s"}), "say \"hi\"");
    // The fixture's answer queue is empty here. If this save were taken for a change on disk, the
    // question would be answered false, the save would be cancelled, and no second Saved toast
    // would appear.
    ASSERT_TRUE(f.save());
    EXPECT_EQ(readBytes(f.path("data.json")),
              "{\r\n\t\"a\": 2,\r\n\t\"big\": 12345678901234567890,\r\n\t\"s\": \"say \\\"hi\\\"\"\r\n}");
    EXPECT_EQ(f.toasts, (QStringList{"info: Saved", "info: Saved"}));
}

TEST(SaveController, SaveDoesNothingWhenCleanOrAlreadySaving)
{
    SaveFixture f;
    DocumentTab& tab = f.open("data.json", "[1,2]");
    // A clean tab has nothing to save. No save starts and no update-commands pass runs, so
    // commandUpdates stays 0.
    f.controller.save();
    EXPECT_FALSE(f.controller.isSaving(&tab));
    EXPECT_EQ(f.commandUpdates, 0);

    f.edit(tab, {PathSegment::ofIndex(0)}, "5");
    f.controller.save();
    f.controller.save(); // ignored: this tab is saving
    // Save As is ignored while this tab saves. saveDialogs staying 0 shows the dialog was never
    // opened.
    f.controller.saveAs();
    EXPECT_TRUE(f.controller.isSaving(&tab));
    ASSERT_TRUE(f.waitForSave());
    EXPECT_EQ(f.toasts, QStringList{"info: Saved"});
    EXPECT_EQ(f.saveDialogs, 0);
    EXPECT_EQ(readBytes(f.path("data.json")), "[5,2]");
}

// One row of the conflict table: the answer given to the question, and what the file, the tab and
// the toasts must show afterwards.
struct ConflictCase {
    const char* name;
    std::deque<bool> answers;
    const char* onDisk;     // the file afterwards
    // Whether the edit survives, checked both through isDirty and through the journal's undo
    // stack.
    bool dirty;
    QStringList toasts;
};

TEST(SaveController, FileChangedOnDiskAsksBeforeOverwriting)
{
    // Cancel leaves the other program's bytes on disk. Overwrite writes the tab's text, so the
    // "other" key that program added is lost.
    const std::vector<ConflictCase> cases = {
        {"cancel", {false}, "{\"a\": 10, \"other\": true}", true, {}},
        {"overwrite", {true}, "{\"a\": 7}", false, {"info: Saved"}},
    };
    for (const ConflictCase& c : cases) {
        SCOPED_TRACE(c.name);
        SaveFixture f;
        DocumentTab& tab = f.open("conf.json", "{\"a\": 1}");
        f.edit(tab, keyPath({"a"}), "7");
        // Rewriting the file after it was opened makes the save's stamp check see a change, which
        // must raise exactly one question.
        writeBytes(f.path("conf.json"), "{\"a\": 10, \"other\": true}");
        f.answers = c.answers;
        // save() returns true even when the question is cancelled, because finished still fires.
        ASSERT_TRUE(f.save());
        ASSERT_EQ(f.questions.size(), 1u);
        EXPECT_EQ(f.questions[0].title, "File changed on disk");
        EXPECT_EQ(f.questions[0].text, "conf.json was modified by another program since you opened it.");
        EXPECT_EQ(f.questions[0].label, "Overwrite");
        EXPECT_EQ(readBytes(f.path("conf.json")), c.onDisk);
        EXPECT_EQ(tab.isDirty(), c.dirty);
        EXPECT_EQ(tab.journal->canUndo(), c.dirty);
        EXPECT_EQ(f.toasts, c.toasts);
        EXPECT_FALSE(tab.saving);
    }
}

// Makes every write beyond `bytes` fail (EFBIG) while it lives, as a full disk would.
class FileSizeLimit {
public:
    // Only the soft limit is lowered; the hard limit is kept from the saved values. The limit
    // applies to the whole process, so it is held only around the save it must break.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // With SIGXFSZ ignored, a write past the limit fails with EFBIG instead of killing the
        // test process.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // Both the old limit and the old signal handler are put back, so later writes in the
        // process are unaffected.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

TEST(SaveController, FailedWriteKeepsFileAndJournalAndCanBeRetried)
{
    SaveFixture f;
    const std::string original = "{\"name\": \"short\", \"n\": 1}";
    DocumentTab& tab = f.open("full.json", original);
    f.edit(tab, keyPath({"name"}), "a much longer value that no longer fits on this disk");
    {
        // The original is 25 bytes, so the limit is 29. The longer text cannot be written, while
        // the untouched 25-byte file stays readable. The braces lift the limit before the retry
        // below.
        FileSizeLimit limit(original.size() + 4);
        ASSERT_TRUE(f.save());
    }
    ASSERT_EQ(f.toasts.size(), 1);
    EXPECT_TRUE(f.toasts[0].startsWith("error: Save failed: ")) << f.toasts[0].toStdString();
    EXPECT_TRUE(f.toasts[0].endsWith(". Your edits are intact \u2014 save again, or use File \u25B8 Save As\u2026 to "
                                     "write them to another file."))
        << f.toasts[0].toStdString();
    // The failed write leaves both the file and the store's text at the original; the edit lives
    // on only in the journal.
    EXPECT_EQ(readBytes(f.path("full.json")), original);
    EXPECT_EQ(tab.store->text(), original);
    EXPECT_TRUE(tab.isDirty());
    EXPECT_TRUE(tab.journal->canUndo());
    EXPECT_FALSE(tab.saving);
    // No stray temporary file is left beside the document.
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files), QStringList{"full.json"});

    // The same journal entry, saved again with no limit in force, now succeeds.
    ASSERT_TRUE(f.save());
    EXPECT_EQ(f.toasts.last(), "info: Saved");
    EXPECT_EQ(readBytes(f.path("full.json")),
              "{\"name\": \"a much longer value that no longer fits on this disk\", \"n\": 1}");
}

TEST(SaveController, FailedOverwriteReportsTheFailureNotAnotherConflict)
{
    SaveFixture f;
    DocumentTab& tab = f.open("data.json", "{\"k\": 1}");
    // The new value is far longer than the 12 bytes allowed once the limit is set.
    f.edit(tab, keyPath({"k"}), "\"a value longer than the disk allows\"");
    writeBytes(f.path("data.json"), "{\"k\": 2}");
    std::unique_ptr<FileSizeLimit> limit;
    // The limit is set only while the question is asked, so the conflict check runs freely and
    // only the overwrite's write fails.
    f.onQuestion = [&limit] { limit = std::make_unique<FileSizeLimit>(12); };
    f.answers = {true};
    // The test expects a single question and a "File too large" toast: the failed overwrite is
    // reported as a write failure, not as a second change on disk.
    ASSERT_TRUE(f.save());
    // Lifted before the checks, so nothing after the save runs under the limit.
    limit.reset();
    ASSERT_EQ(f.questions.size(), 1u);
    ASSERT_EQ(f.toasts.size(), 1);
    EXPECT_TRUE(f.toasts[0].startsWith("error: Save failed: File too large")) << f.toasts[0].toStdString();
    EXPECT_TRUE(f.toasts[0].endsWith("use File \u25B8 Save As\u2026 to write them to another file.")) << f.toasts[0].toStdString();
    EXPECT_EQ(readBytes(f.path("data.json")), "{\"k\": 2}");
    EXPECT_TRUE(tab.isDirty());
}

TEST(SaveController, ConflictAfterOverwriteIsReportedAsChangedAgain)
{
    FakeCommandTable commands;
    commands.files["/d/x.json"] = {"[1]", QStringLiteral("s1")};
    // The fake is set to report "conflict" for writes. The test expects the first write to raise
    // the question and the overwrite's write, the second write_doc call, to be refused as well.
    commands.forcedWriteStatus = QStringLiteral("conflict");
    // No shell is built here: the tab, store and journal are assembled by hand around the fake
    // command table.
    DocumentGateway gateway(commands, {}, {});
    DocumentTab tab;
    tab.doc = std::move(*gateway.openPath("/d/x.json").value());
    // The journal is built over the store, so the store must exist first and must outlive it.
    tab.store = std::make_unique<DocumentStore>(std::move(*readDocument("x.json", tab.doc.text).store));
    tab.journal = std::make_unique<EditJournal>(*tab.store);
    ASSERT_TRUE(tab.journal->commit({PathSegment::ofIndex(0)}, "2").ok);
    QStringList toasts;
    int questions = 0;
    SaveHooks hooks;
    hooks.activeTab = [&tab] { return &tab; };
    hooks.toast = [&toasts](const QString& text, ToastKind) { toasts << text; };
    hooks.ask = [&questions](DocumentTab&, const zendrel::Question&, std::function<void(bool)> answered) {
        ++questions;
        // The question is answered from the event loop, as the fixture does.
        QTimer::singleShot(0, [answered] { answered(true); });
    };
    SaveController controller(gateway, hooks);
    QSignalSpy finished(&controller, &SaveController::finished);
    controller.save();
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(questions, 1);
    // The second conflict is not asked about again. It is reported once, and the edit is kept.
    EXPECT_EQ(toasts, QStringList{"Save failed: the file changed on disk again. Your edits are intact."});
    EXPECT_EQ(commands.calls.count("write_doc:/d/x.json"), 2);
    // The fake's file still holds its original bytes, since neither write was applied.
    EXPECT_EQ(commands.files["/d/x.json"].bytes, "[1]");
    EXPECT_TRUE(tab.isDirty());
    EXPECT_FALSE(tab.saving);
}

TEST(SaveController, VanishedFolderReportsTheWriteFailure)
{
    SaveFixture f;
    ASSERT_TRUE(QDir(f.dir.path()).mkpath("sub"));
    DocumentTab& tab = f.open("sub/gone.json", "[true]");
    f.edit(tab, {PathSegment::ofIndex(0)}, "false");
    // The folder is removed after opening, so the save's target directory no longer exists.
    ASSERT_TRUE(QDir(f.path("sub")).removeRecursively());
    ASSERT_TRUE(f.save());
    // The test expects a missing folder not to be taken for a change on disk: no question, only
    // the write-failure toast, and no file or folder is created.
    EXPECT_TRUE(f.questions.empty());
    ASSERT_EQ(f.toasts.size(), 1);
    EXPECT_TRUE(f.toasts[0].startsWith("error: Save failed: ")) << f.toasts[0].toStdString();
    EXPECT_TRUE(f.toasts[0].endsWith("use File \u25B8 Save As\u2026 to write them to another file.")) << f.toasts[0].toStdString();
    EXPECT_TRUE(tab.isDirty());
    EXPECT_FALSE(QFileInfo::exists(f.path("sub/gone.json")));
}

TEST(SaveController, SpliceFailureShowsTheWorkersMessage)
{
    SaveFixture f;
    DocumentTab& tab = f.open("data.json", "{\"a\": 1}");
    f.edit(tab, keyPath({"a"}), "2");
    // The text no longer holds a scalar where the entry points.
    tab.store->replaceText(TextBuffer::fromString("{\"a\": {}}"));
    ASSERT_TRUE(f.save());
    EXPECT_EQ(f.toasts, QStringList{"error: Save failed: Save aborted: edit at [\"a\"] does not target a scalar "
                                    "token \u2014 the journal was kept intact."});
    EXPECT_TRUE(tab.isDirty());
    EXPECT_EQ(readBytes(f.path("data.json")), "{\"a\": 1}");
}

TEST(SaveController, SaveAsOfCleanDocumentWritesUnchangedTextUnderNewName)
{
    SaveFixture f;
    // Spaces around the colon, 1.50, 1E3 and the final newline must all reach the new file
    // unchanged, even though the document is clean.
    const std::string text = "{ \"keep\" : [1.50, 1E3] }\n";
    DocumentTab& tab = f.open("old.json", text);
    f.saveDialogAnswers = {f.path("new.json")};
    f.controller.saveAs();
    ASSERT_TRUE(f.waitForSave());
    EXPECT_EQ(f.saveDialogs, 1);
    EXPECT_EQ(readBytes(f.path("new.json")), text);
    EXPECT_EQ(readBytes(f.path("old.json")), text);
    EXPECT_EQ(tab.fileName, "new.json");
    EXPECT_EQ(tab.absPath, f.path("new.json"));
    EXPECT_EQ(f.toasts, QStringList{"info: Saved"});
    // The committed hook runs once, for the Save As.
    EXPECT_EQ(f.committed, 1);

    // Later saves go to the new file without asking again.
    ASSERT_TRUE(tab.journal->commit({PathSegment::ofKey("keep"), PathSegment::ofIndex(1)}, "2").ok);
    ASSERT_TRUE(f.save());
    EXPECT_EQ(f.saveDialogs, 1);
    EXPECT_EQ(readBytes(f.path("new.json")), "{ \"keep\" : [1.50, 2] }\n");
    EXPECT_EQ(readBytes(f.path("old.json")), text);
}

TEST(SaveController, CancelledSaveAsChangesNothing)
{
    SaveFixture f;
    DocumentTab& tab = f.open("old.json", "[1]");
    f.edit(tab, {PathSegment::ofIndex(0)}, "2");
    f.controller.saveAs(); // the dialog is cancelled: no save starts at all
    EXPECT_EQ(f.saveDialogs, 1);
    EXPECT_FALSE(f.controller.isSaving(&tab));
    // No update-commands pass ran, so the Save button never read "Saving…".
    EXPECT_TRUE(f.savingSeen.empty());
    EXPECT_TRUE(f.toasts.isEmpty());
    EXPECT_TRUE(tab.isDirty());
    EXPECT_EQ(tab.fileName, "old.json");
    EXPECT_EQ(readBytes(f.path("old.json")), "[1]");
}

TEST(SaveController, EditMadeWhileSavingStaysDirtyForTheNextSave)
{
    SaveFixture f;
    DocumentTab& tab = f.open("data.json", "{\"a\": 1, \"b\": 1}");
    f.edit(tab, keyPath({"a"}), "2");
    f.controller.save();
    // Before the reply arrives: one new edit and one change to the value being written.
    f.edit(tab, keyPath({"b"}), "3");
    f.edit(tab, keyPath({"a"}), "5");
    ASSERT_TRUE(f.waitForSave());
    EXPECT_EQ(readBytes(f.path("data.json")), "{\"a\": 2, \"b\": 1}");
    EXPECT_EQ(tab.store->text(), "{\"a\": 2, \"b\": 1}");
    EXPECT_TRUE(tab.isDirty());
    EXPECT_EQ(tab.journal->entries().size(), 2u);

    ASSERT_TRUE(f.save());
    EXPECT_EQ(readBytes(f.path("data.json")), "{\"a\": 5, \"b\": 3}");
    EXPECT_FALSE(tab.isDirty());
}

TEST(SaveController, UndoneWhileSavingWritesTheReplacedNumberAsTheFileHadIt)
{
    // Numbers a double does not hold: undone during the save, the next save must put back the
    // file's own text, not `null` or the rounded number text.
    SaveFixture f;
    // 1e400 is beyond the largest double (about 1.8e308), and the long integer has more digits
    // than a double's 53-bit mantissa keeps.
    const std::string original = "{\"inf\": 1e400, \"id\": 12345678901234567890, \"x\": 1}";
    DocumentTab& tab = f.open("ids.json", original);
    f.edit(tab, keyPath({"inf"}), "5");
    f.edit(tab, keyPath({"id"}), "6");
    f.controller.save();
    // Before the reply arrives, both edits are undone.
    ASSERT_TRUE(tab.journal->undo());
    ASSERT_TRUE(tab.journal->undo());
    ASSERT_TRUE(f.waitForSave());
    EXPECT_EQ(readBytes(f.path("ids.json")), "{\"inf\": 5, \"id\": 6, \"x\": 1}");
    // The file now differs from what the grid shows: the tab stays dirty, and its entries hold
    // the values replaced, with the text they had.
    EXPECT_TRUE(tab.isDirty());
    // A non-empty literal on each entry is what lets the next save write 1e400 and the long
    // integer back exactly as the file had them.
    for (const JournalEntry& entry : tab.journal->entries())
        EXPECT_FALSE(entry.value.literal.empty()) << pathKey(entry.path);
    ASSERT_TRUE(f.save());
    EXPECT_EQ(readBytes(f.path("ids.json")), original);
    EXPECT_FALSE(tab.isDirty());
}

TEST(SaveController, SaveAsAsksForTheNameBeforeItReadsSaving)
{
    SaveFixture f;
    DocumentTab& tab = f.open("old.json", "[1]");
    f.edit(tab, {PathSegment::ofIndex(0)}, "2");
    f.saveDialogAnswers = {f.path("new.json")};
    f.controller.saveAs();
    ASSERT_TRUE(f.waitForSave());
    // The saving flag was still false when the dialog opened: the tab reads "Saving…" only once a
    // name has been chosen.
    EXPECT_EQ(f.savingAtDialog, std::vector<bool>{false});
    ASSERT_FALSE(f.savingSeen.empty());
    EXPECT_TRUE(f.savingSeen.front()); // then the save itself reads "Saving…"
    EXPECT_EQ(readBytes(f.path("new.json")), "[2]");
    EXPECT_EQ(readBytes(f.path("old.json")), "[1]");
    EXPECT_FALSE(tab.isDirty());
}

TEST(SaveController, ReplyGoesToTheTabThatStartedTheSave)
{
    SaveFixture f;
    DocumentTab& first = f.open("one.json", "[1]");
    f.edit(first, {PathSegment::ofIndex(0)}, "9");
    QSignalSpy finished(&f.controller, &SaveController::finished);
    f.controller.save();
    EXPECT_TRUE(first.saving);
    // Opening runs the event loop, so finished may already have fired. That is why the wait below
    // first checks the spy.
    DocumentTab& second = f.open("two.json", "[2]"); // now the active tab; opening runs the event loop
    EXPECT_FALSE(f.active()->saving);
    ASSERT_TRUE(!finished.isEmpty() || finished.wait(20000));
    EXPECT_EQ(readBytes(f.path("one.json")), "[9]");
    EXPECT_FALSE(first.isDirty());
    EXPECT_FALSE(first.saving);
    EXPECT_EQ(first.store->text(), "[9]");
    EXPECT_FALSE(second.saving);
    EXPECT_EQ(second.store->text(), "[2]");
}

TEST(SaveController, ClosedTabIsNeverTouchedByItsSave)
{
    SaveFixture f;
    DocumentTab& tab = f.open("data.json", "[1]");
    f.edit(tab, {PathSegment::ofIndex(0)}, "2");
    QSignalSpy finished(&f.controller, &SaveController::finished);
    f.controller.save();
    // Once forgotten, the tab must not be updated or toasted by its save's reply. The test also
    // expects the file to keep "[1]".
    f.controller.forgetTab(&tab);
    f.close(tab); // runs the event loop: the save may end meanwhile
    ASSERT_TRUE(!finished.isEmpty() || finished.wait(20000));
    EXPECT_TRUE(f.toasts.isEmpty());
    EXPECT_EQ(readBytes(f.path("data.json")), "[1]");
}

TEST(SaveController, JsonLinesDocumentRefusesSaveAs)
{
    SaveFixture f;
    DocumentTab& tab = f.open("log.jsonl", "{\"a\":1}\n{\"a\":2}\n");
    // A .jsonl file opens read-only.
    ASSERT_TRUE(tab.store->readOnly());
    f.saveDialogAnswers = {f.path("copy.json")};
    f.controller.saveAs();
    // Save As is refused with an info toast before any dialog opens, so copy.json is never
    // written.
    EXPECT_EQ(f.toasts, QStringList{"info: This document is read-only (JSON Lines / log)."});
    EXPECT_EQ(f.saveDialogs, 0);
    EXPECT_FALSE(f.controller.isSaving(&tab));
    EXPECT_FALSE(QFileInfo::exists(f.path("copy.json")));
    f.controller.save(); // a read-only journal is never dirty: nothing to save
    EXPECT_EQ(f.toasts.size(), 1);
}

// Renaming needs only the folder's permission, so a read-only file is replaced only when the
// user says so; it stays read-only.
TEST(SaveController, ReadOnlyFileAsksBeforeReplacingAndStaysReadOnly)
{
    // Each pass runs on a fresh fixture with a new file, once cancelling and once overwriting.
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "overwrite" : "cancel");
        SaveFixture f;
        DocumentTab& tab = f.open("locked.json", "{\"a\": 1}");
        // Every write bit is removed. Per the note above the test, the replacement goes through a
        // rename, so writing the file needs only the folder's permission.
        const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        ASSERT_TRUE(QFile::setPermissions(f.path("locked.json"), readOnly));
        f.edit(tab, keyPath({"a"}), "2");
        f.answers = {overwrite};
        ASSERT_TRUE(f.save());
        ASSERT_EQ(f.questions.size(), 1u);
        EXPECT_EQ(f.questions[0].title, "File is read-only");
        EXPECT_EQ(f.questions[0].text, "locked.json is read-only. Overwrite replaces it with your edits; it stays read-only.");
        EXPECT_EQ(f.questions[0].label, "Overwrite");
        // The file changes only when the user answers Overwrite. The permission check below shows
        // the mode is kept either way.
        EXPECT_EQ(readBytes(f.path("locked.json")), overwrite ? "{\"a\": 2}" : "{\"a\": 1}");
        EXPECT_EQ(tab.isDirty(), !overwrite);
        EXPECT_EQ(f.toasts, overwrite ? QStringList{"info: Saved"} : QStringList{});
        EXPECT_EQ(QFile::permissions(f.path("locked.json")) & 0x7077, readOnly); // owner, group, others
    }
}

// A file both changed on disk and read-only: each question says its own reason.
TEST(SaveController, ChangedReadOnlyFileAsksAboutBoth)
{
    SaveFixture f;
    DocumentTab& tab = f.open("both.json", "[1]");
    f.edit(tab, {PathSegment::ofIndex(0)}, "2");
    writeBytes(f.path("both.json"), "[100, 200]");
    ASSERT_TRUE(QFile::setPermissions(f.path("both.json"), QFile::ReadOwner));
    // Two questions are asked, in order: first the change on disk, then the read-only file. Both
    // must be answered true for the write to happen.
    f.answers = {true, true};
    ASSERT_TRUE(f.save());
    ASSERT_EQ(f.questions.size(), 2u);
    EXPECT_EQ(f.questions[0].title, "File changed on disk");
    EXPECT_EQ(f.questions[1].title, "File is read-only");
    EXPECT_EQ(readBytes(f.path("both.json")), "[2]");
    EXPECT_EQ(f.toasts, QStringList{"info: Saved"});
}

TEST(SaveController, SaveAsOntoAReadOnlyFileIsRefusedWithThePlatformsMessage)
{
    SaveFixture f;
    DocumentTab& tab = f.open("mine.json", "[1]");
    f.edit(tab, {PathSegment::ofIndex(0)}, "2");
    writeBytes(f.path("theirs.json"), "[0]");
    // Save As onto a read-only file raises no question. The test expects the platform's error text
    // in the toast, the target untouched, and the tab keeping its old name.
    ASSERT_TRUE(QFile::setPermissions(f.path("theirs.json"), QFile::ReadOwner));
    f.saveDialogAnswers = {f.path("theirs.json")};
    f.controller.saveAs();
    ASSERT_TRUE(f.waitForSave());
    EXPECT_TRUE(f.questions.empty());
    EXPECT_EQ(f.toasts, QStringList{"error: Save failed: Permission denied (os error 13). Your edits are intact "
                                    "\u2014 save again, or use File \u25B8 Save As\u2026 to write them to another file."});
    EXPECT_EQ(readBytes(f.path("theirs.json")), "[0]");
    EXPECT_TRUE(tab.isDirty());
    EXPECT_EQ(tab.fileName, "mine.json");
}

} // namespace
} // namespace zendrel::test
