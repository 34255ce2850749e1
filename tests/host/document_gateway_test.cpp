/*
 * Tests DocumentGateway against a real HostCommandTable working in a temporary folder. The file
 * dialogs and the oversize prompt are lambdas that log each call into fixture fields and return
 * answers the test can change between calls. openPath builds a DocumentRecord whose token holds
 * the requested path and the host's stamp, and save passes that stamp back so a file changed on
 * disk comes back as "conflict" unless force is set. The async calls run on a thread pool and hand
 * their result to a callback on the GUI thread, so the tests pump the event loop until the answer
 * arrives or ten seconds pass. Two smaller tables follow: a fake that forces a write status, and a
 * slow one used to check that the gateway's work goes onto the host's pool.
 */
#include "host/document_gateway.h"

#include "fake_command_table.h"
#include "host/base64.h"
#include "host/host_command_table.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

namespace zendrel {
namespace {

namespace fs = std::filesystem;

std::string readFile(const QString& path)
{
    // Opened in binary mode so the bytes compare exactly, "\r\n" included.
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

void writeFile(const QString& path, const std::string& bytes)
{
    // The temporary stream is destroyed at the end of this statement, so the bytes are flushed and
    // the file is closed before the caller's next line runs.
    std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}

Text text(const char* s) { return TextBuffer::fromString(s); }

class DocumentGatewayTest : public testing::Test {
protected:
    // gateway is the last member, so commands and every field these lambdas touch already exist
    // when it is built. The oversize lambda logs the file name and size, then returns
    // oversizeAnswer as it is at the time of the call.
    DocumentGatewayTest()
        : gateway(commands,
                  [this](const QString& name, std::uint64_t size) {
                      oversizeAsked.append({name, size});
                      return oversizeAnswer;
                  },
                  dialogs())
    {
    }

    FileDialogs dialogs()
    {
        FileDialogs d;
        // Both lambdas capture this, so openChoice and saveChoice are read at call time, not when
        // the gateway is built. Each save dialog is logged as {proposed name, label, extension}.
        d.openFile = [this] { return openChoice; };
        d.saveFile = [this](const QString& proposed, const QString& label, const QString& extension) {
            saveDialogs.append({proposed, label, extension});
            return saveChoice;
        };
        return d;
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    HostCommandTable commands;
    QList<std::pair<QString, std::uint64_t>> oversizeAsked;
    bool oversizeAnswer = false;
    std::optional<QString> openChoice;
    std::optional<QString> saveChoice;
    QList<QStringList> saveDialogs;
    DocumentGateway gateway;
};

TEST_F(DocumentGatewayTest, OpenPathBuildsRecordFromRequestedPath)
{
    writeFile(path("a.json"), "{\"x\": 1}");
    // The "/./" is left in on purpose: the asserts below show that absPath and the token keep the
    // path exactly as requested rather than a cleaned-up form. The size is 8 because `{"x": 1}` is
    // 8 bytes.
    QString requested = dir.path() + "/./a.json";
    DocumentGateway::OpenResult opened = gateway.openPath(requested);
    ASSERT_TRUE(opened) << opened.error().toStdString();
    ASSERT_TRUE(opened.value().has_value());
    const DocumentRecord& record = *opened.value();
    EXPECT_EQ(record.name, "a.json");
    EXPECT_EQ(record.text->view(), "{\"x\": 1}");
    EXPECT_EQ(record.size, 8u);
    EXPECT_TRUE(record.writable);
    EXPECT_EQ(record.absPath, requested);
    ASSERT_TRUE(record.token);
    EXPECT_EQ(record.token->path, requested);
    EXPECT_EQ(record.token->stamp, commands.stat_doc(requested).value().stamp);
}

TEST_F(DocumentGatewayTest, OpenFailuresPassTheHostMessageOn)
{
    // Each host message comes through word for word, including the OS error number for a missing
    // file.
    EXPECT_EQ(gateway.openPath("relative.json").error(), "path must be absolute");
    writeFile(path("bad.json"), "\xFF");
    EXPECT_EQ(gateway.openPath(path("bad.json")).error(), "file is not valid UTF-8");
    EXPECT_EQ(gateway.openPath(path("none.json")).error(), "No such file or directory (os error 2)");
}

// Files are sparse and the oversized one is not UTF-8, so a read would fail loudly.
TEST_F(DocumentGatewayTest, OversizeConfirmationStartsOneByteAbove50MiB)
{
    // resize_file fills with zero bytes, which are valid UTF-8, so a file of exactly
    // oversizeThreshold opens with no prompt. big.json starts with 0xFF. If it were read, the open
    // would fail, so a successful empty result when the prompt is declined shows the read was
    // skipped. Accepting shows the read happens only after the prompt.
    writeFile(path("limit.json"), "");
    fs::resize_file(path("limit.json").toStdString(), DocumentGateway::oversizeThreshold);
    DocumentGateway::OpenResult atLimit = gateway.openPath(path("limit.json"));
    ASSERT_TRUE(atLimit) << atLimit.error().toStdString();
    EXPECT_TRUE(atLimit.value().has_value());
    EXPECT_TRUE(oversizeAsked.isEmpty());

    writeFile(path("big.json"), "\xFF");
    fs::resize_file(path("big.json").toStdString(), DocumentGateway::oversizeThreshold + 1);
    oversizeAnswer = false;
    DocumentGateway::OpenResult declined = gateway.openPath(path("big.json"));
    ASSERT_TRUE(declined) << declined.error().toStdString();
    EXPECT_FALSE(declined.value().has_value());
    ASSERT_EQ(oversizeAsked.size(), 1);
    EXPECT_EQ(oversizeAsked[0].first, "big.json");
    EXPECT_EQ(oversizeAsked[0].second, DocumentGateway::oversizeThreshold + 1);

    oversizeAnswer = true;
    EXPECT_EQ(gateway.openPath(path("big.json")).error(), "file is not valid UTF-8");
}

TEST_F(DocumentGatewayTest, PickAndLoadCancelledAnswersNone)
{
    // A cancelled picker is success holding no record, not an error.
    openChoice = std::nullopt;
    DocumentGateway::OpenResult none = gateway.pickAndLoad();
    ASSERT_TRUE(none);
    EXPECT_FALSE(none.value().has_value());
    writeFile(path("p.json"), "[]");
    openChoice = path("p.json");
    EXPECT_EQ(gateway.pickAndLoad().value()->name, "p.json");
}

TEST_F(DocumentGatewayTest, OpenPathAsyncDeliversOnTheGuiThread)
{
    writeFile(path("async.json"), "[1, 2]");
    QObject receiver;
    std::optional<DocumentGateway::OpenResult> delivered;
    Qt::HANDLE deliveredOn = nullptr;
    gateway.openPathAsync(path("async.json"), &receiver, [&](DocumentGateway::OpenResult result) {
        delivered = std::move(result);
        deliveredOn = QThread::currentThreadId();
    });
    // The result arrives through the event loop, so without processEvents the callback would never
    // run. The loop polls in 50 ms slices until the deadline.
    QDeadlineTimer deadline(10000);
    while (!delivered && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(delivered.has_value());
    EXPECT_EQ(deliveredOn, QThread::currentThreadId());
    EXPECT_EQ(delivered->value()->text->view(), "[1, 2]");
}

TEST_F(DocumentGatewayTest, SaveUpdatesStampConflictsOnTouchAndForceOverwrites)
{
    writeFile(path("doc.json"), "[1]");
    DocumentRecord record = *gateway.openPath(path("doc.json")).value();
    CommandResult<QString> first = gateway.save(record, text("[2]"), false);
    ASSERT_TRUE(first) << first.error().toStdString();
    EXPECT_EQ(first.value(), "saved");
    // A successful save updates the record's token with the new stamp, so the next save is checked
    // against the file as it was just written.
    EXPECT_EQ(record.token->stamp, commands.stat_doc(path("doc.json")).value().stamp);

    // Another program rewrites the file with other content.
    writeFile(path("doc.json"), "[99, 100]");
    std::optional<QString> before = record.token->stamp;
    // The conflict leaves both the token and the file untouched. Only force (below) writes over
    // the other program's content.
    EXPECT_EQ(gateway.save(record, text("[3]"), false).value(), "conflict");
    EXPECT_EQ(record.token->stamp, before);
    EXPECT_EQ(readFile(path("doc.json")), "[99, 100]");

    EXPECT_EQ(gateway.save(record, text("[3]"), true).value(), "saved");
    EXPECT_EQ(readFile(path("doc.json")), "[3]");
    // A record that has a token never opens the save dialog.
    EXPECT_TRUE(saveDialogs.isEmpty());
}

TEST_F(DocumentGatewayTest, SaveAsyncWritesOnWorkerAndHandsBackTheUpdatedRecord)
{
    writeFile(path("doc.json"), "[1]");
    DocumentRecord record = *gateway.openPath(path("doc.json")).value();
    QObject receiver;
    // The record is taken by value, so `record` itself keeps its old stamp. The updated copy comes
    // back through the callback.
    auto saveAndWait = [&](DocumentRecord from, bool force) {
        std::optional<std::pair<CommandResult<QString>, DocumentRecord>> answer;
        gateway.saveAsync(from, text("[2]"), force, &receiver, [&](CommandResult<QString> status, DocumentRecord updated) {
            answer.emplace(std::move(status), std::move(updated));
        });
        QDeadlineTimer deadline(10000);
        while (!answer && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        return answer;
    };

    // The new content differs in length from "[1]", so the file no longer matches the stamp read
    // earlier.
    writeFile(path("doc.json"), "[1, 1]"); // changed on disk since it was read
    auto conflicted = saveAndWait(record, false);
    ASSERT_TRUE(conflicted.has_value());
    EXPECT_EQ(conflicted->first.value(), "conflict");
    EXPECT_EQ(conflicted->second.token->stamp, record.token->stamp);
    EXPECT_EQ(readFile(path("doc.json")), "[1, 1]");

    // The forced save is sent the original, now stale stamp, and force skips the check.
    auto forced = saveAndWait(record, true);
    ASSERT_TRUE(forced.has_value());
    EXPECT_EQ(forced->first.value(), "saved");
    EXPECT_EQ(forced->second.token->stamp, commands.stat_doc(path("doc.json")).value().stamp);
    EXPECT_EQ(readFile(path("doc.json")), "[2]");
}

TEST_F(DocumentGatewayTest, SaveWithoutWritableTokenGoesToSaveAs)
{
    // A default record has no token. Saving it opens the dialog proposing "document.json" with
    // empty label and extension, and cancelling gives "cancelled" rather than an error.
    DocumentRecord unnamed;
    saveChoice = std::nullopt;
    EXPECT_EQ(gateway.save(unnamed, text("{}"), false).value(), "cancelled");
    ASSERT_EQ(saveDialogs.size(), 1);
    EXPECT_EQ(saveDialogs[0], (QStringList{"document.json", "", ""}));

    writeFile(path("existing.json"), "old");
    saveChoice = path("existing.json");
    // The proposed name comes from record.name. Afterwards name, absPath, writable and token all
    // describe the chosen file, not the draft name.
    unnamed.name = "draft.json";
    EXPECT_EQ(gateway.save(unnamed, text("{}"), false).value(), "saved");
    EXPECT_EQ(saveDialogs[1][0], "draft.json");
    EXPECT_EQ(readFile(path("existing.json")), "{}");
    EXPECT_EQ(unnamed.name, "existing.json");
    EXPECT_EQ(unnamed.absPath, path("existing.json"));
    EXPECT_TRUE(unnamed.writable);
    EXPECT_EQ(unnamed.token->path, path("existing.json"));
    EXPECT_EQ(unnamed.token->stamp, commands.stat_doc(path("existing.json")).value().stamp);
}

TEST(DocumentGatewaySaveAs, ConflictFromHostIsAFailure)
{
    // The fake answers every write with "conflict". saveAs writes with no expected stamp, so a
    // conflict cannot be a real stamp mismatch and is reported as an error. The record keeps its
    // old name. The oversize callback is nullptr here.
    test::FakeCommandTable fake;
    fake.forcedWriteStatus = QStringLiteral("conflict");
    FileDialogs dialogs;
    dialogs.saveFile = [](const QString&, const QString&, const QString&) { return QStringLiteral("/x/y.json"); };
    DocumentGateway gateway(fake, nullptr, dialogs);
    DocumentRecord record;
    record.name = "a.json";
    CommandResult<QString> result = gateway.saveAs(record, TextBuffer::fromString("[]"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "unexpected conflict on saveAs (expectedStamp: null bypasses the check)");
    EXPECT_EQ(record.name, "a.json");
}

// A hard link to the target shows whether it was replaced or rewritten in place.
TEST_F(DocumentGatewayTest, ExportTextIsReplacedAtomicallyAndBytesWrittenDirectly)
{
    // alias is a hard link to target. Replacing the file with a new one leaves alias on the old
    // content, while writing in place changes both.
    QString target = path("table.csv");
    QString alias = path("alias.csv");
    writeFile(target, "old");
    ASSERT_EQ(link(target.toUtf8().constData(), alias.toUtf8().constData()), 0);
    saveChoice = target;

    // Text export replaces the file, so alias still reads "old". The label is the extension in
    // capitals and the extension is in lower case, both taken from the proposed name.
    EXPECT_EQ(gateway.exportFile("table.csv", ExportData(text("a,b\r\n")), "text/csv").value(), "saved");
    EXPECT_EQ(saveDialogs.last(), (QStringList{"table.csv", "CSV", "csv"}));
    EXPECT_EQ(readFile(target), "a,b\r\n");
    EXPECT_EQ(readFile(alias), "old");

    fs::remove(alias.toStdString());
    ASSERT_EQ(link(target.toUtf8().constData(), alias.toUtf8().constData()), 0);
    // 70000 bytes of a repeating pattern that includes NULs and bytes above 0x7F.
    std::string bytes(70000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 31);
    // Byte export writes into the existing file, so the hard link sees the new bytes too.
    EXPECT_EQ(gateway.exportFile("Sheet.XLSX", ExportData(ExportBytes{bytes}), "application/zip").value(), "saved");
    EXPECT_EQ(saveDialogs.last(), (QStringList{"Sheet.XLSX", "XLSX", "xlsx"}));
    EXPECT_TRUE(readFile(target) == bytes);
    EXPECT_TRUE(readFile(alias) == bytes);

    saveChoice = std::nullopt;
    // A name with no extension gives an empty label and extension in the dialog.
    EXPECT_EQ(gateway.exportFile("notes", ExportData(text("x")), "text/plain").value(), "cancelled");
    EXPECT_EQ(saveDialogs.last(), (QStringList{"notes", "", ""}));
}

TEST(DocumentGatewayNames, FileNameAndExportExtension)
{
    EXPECT_EQ(fileNameOfPath("C:\\data\\a.json"), "a.json");
    EXPECT_EQ(fileNameOfPath("/data/b.json"), "b.json");
    // A path ending in a separator has no name after it and is returned unchanged.
    EXPECT_EQ(fileNameOfPath("/data/dir/"), "/data/dir/");
    EXPECT_EQ(fileNameOfPath("plain"), "plain");
    EXPECT_EQ(exportExtension("Table.CSV"), "csv");
    // A trailing dot, or no dot at all, gives no extension. Otherwise it is the lower-cased text
    // after the last dot.
    EXPECT_EQ(exportExtension("archive."), std::nullopt);
    EXPECT_EQ(exportExtension("noext"), std::nullopt);
    EXPECT_EQ(exportExtension("a.b.md"), "md");
}

TEST(DocumentGatewayBase64, ChunkedEncodingEqualsWholeEncoding)
{
    // Sizes 1 and 2 test padding, and the sizes around 32768, 65536 and 100001 move where the data
    // ends, so a seam between chunks that broke a 3-byte group would show as a mismatch.
    for (std::size_t size : {0u, 1u, 2u, 32767u, 32768u, 32769u, 65536u, 100001u}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131) ^ (i >> 8));
        EXPECT_TRUE(encodeBase64Chunked(bytes).toStdString() == base64::encode(bytes)) << size;
    }
}

} // namespace
} // namespace zendrel

namespace zendrel {
namespace {

// A command table whose reads and writes take a while, like a large file on a slow disk. Its
// calls overlap (the GUI thread's and the pool's), so the fake's records are kept under a lock.
class SlowCommandTable : public test::FakeCommandTable {
public:
    // Counts finished reads and writes. It is atomic because pool threads increment it while the
    // test thread reads it.
    std::atomic<int> finished{0};
    CommandResult<StatDocResult> stat_doc(const QString& path) override
    {
        std::lock_guard lock(m_records);
        return FakeCommandTable::stat_doc(path);
    }
    CommandResult<ReadDocResult> read_doc(const QString& path) override
    {
        // The sleep comes before the lock, so overlapping calls really do run at the same time.
        // The lock covers only the base class's records, and the counter goes up after unlock.
        QThread::msleep(150);
        std::unique_lock lock(m_records);
        auto result = FakeCommandTable::read_doc(path);
        lock.unlock();
        ++finished;
        return result;
    }
    CommandResult<WriteDocResult> write_doc(const QString& path, const Text& text,
                                            const std::optional<QString>& expectedStamp,
                                            bool replaceReadOnly) override
    {
        QThread::msleep(150);
        std::unique_lock lock(m_records);
        auto result = FakeCommandTable::write_doc(path, text, expectedStamp, replaceReadOnly);
        lock.unlock();
        ++finished;
        return result;
    }

private:
    // Guards the base fake's `files` map and write records against the GUI thread and the pool
    // calling at once.
    std::mutex m_records;
};

TEST(DocumentGatewayPool, ReadsAndWritesRunOnTheHostsPoolSoItCanWaitForThem)
{
    // The host waits for its pool before its command table goes; the gateway must use that pool.
    auto commands = std::make_unique<SlowCommandTable>();
    // The entry holds the file's content and its stamp "s1".
    commands->files["/d/a.json"] = {"[1]", QStringLiteral("s1")};
    QThreadPool pool;
    QObject receiver;
    {
        // No oversize callback and no dialogs are needed here. The pool passed last is the one the
        // async calls must run on.
        DocumentGateway gateway(*commands, {}, {}, &pool);
        gateway.openPathAsync("/d/a.json", &receiver, [](DocumentGateway::OpenResult) {});
        // openPath runs on this thread, while the async open queued above may still be sleeping on
        // the pool.
        DocumentRecord record = std::move(*gateway.openPath("/d/a.json").value());
        gateway.saveAsync(record, TextBuffer::fromString("[2]"), false, &receiver,
                          [](CommandResult<QString>, DocumentRecord) {});
    }
    // The gateway is already gone at this point. The wait covers its async work only because that
    // work was queued on this pool.
    pool.waitForDone();
    // Nothing of theirs is left running: the table can go now.
    EXPECT_EQ(commands->finished.load(), 3); // the synchronous read, the queued read and the write
    // The table is destroyed only after the count shows all three calls are done, so no pool
    // thread can still be using it.
    commands.reset();
    // Delivers the queued replies. receiver is still alive, so their empty callbacks run with
    // nothing to do.
    QCoreApplication::processEvents(); // their replies find no receiver work to do
}

} // namespace
} // namespace zendrel
