#include "host/document_files.h"

#include "core/utf8_validate.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

namespace zendrel::files {
namespace {

namespace fs = std::filesystem;

class DocumentFilesTest : public testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zendrel-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    static void writeFile(const std::string& file, const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string readFile(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    static void setModified(const std::string& file, time_t seconds, long nanos)
    {
        timespec times[2] = {{seconds, nanos}, {seconds, nanos}};
        ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
    // Names in the folder other than `keep`, e.g. leftover temporary files.
    std::vector<std::string> othersThan(const std::string& keep) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            if (entry.path().filename() != keep)
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // Runs `work` in a child process, as the user nobody when `asNobody`, and returns what it
    // returned.
    static std::string inChild(const std::function<std::string()>& work, bool asNobody)
    {
        int ends[2];
        if (pipe(ends) != 0)
            return "no pipe";
        pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            std::string result = "could not become nobody";
            if (!asNobody || (setgroups(0, nullptr) == 0 && setgid(65534) == 0 && setuid(65534) == 0))
                result = work();
            (void)!write(ends[1], result.data(), result.size());
            _exit(0);
        }
        close(ends[1]);
        std::string result;
        char buffer[4096];
        for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
            result.append(buffer, static_cast<std::size_t>(got));
        close(ends[0]);
        waitpid(child, nullptr, 0);
        return result;
    }

    static struct stat statOf(const std::string& file)
    {
        struct stat info {};
        stat(file.c_str(), &info);
        return info;
    }

    fs::path m_dir;
};

// Tests that need a second user run a child as nobody, which only root may do.
#define REQUIRE_ROOT()                                                                                   \
    if (geteuid() != 0)                                                                                  \
    GTEST_SKIP() << "needs root to run a child as the user nobody"

TEST_F(DocumentFilesTest, StampIsSizeSecondsAndNanosOfLastWrite)
{
    std::string file = path("a.json");
    writeFile(file, std::string(1234, ' '));
    setModified(file, 1700000000, 500000000);
    FileResult<StatInfo> stat = statDoc(file);
    ASSERT_TRUE(stat) << stat.error();
    EXPECT_EQ(stat.value().size, 1234u);
    EXPECT_EQ(stat.value().stamp, "1234:1700000000:500000000");
    setModified(file, 1700000000, 0);
    EXPECT_EQ(statDoc(file).value().stamp, "1234:1700000000:0");
}

TEST_F(DocumentFilesTest, ReadGivesTextAndStampOfVersionRead)
{
    std::string file = path("a.json");
    writeFile(file, "\xEF\xBB\xBF{\"k\": \"caf\xC3\xA9\"}\r\n");
    setModified(file, 1600000000, 123456789);
    FileResult<ReadInfo> read = readDoc(file);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read.value().text->view(), "\xEF\xBB\xBF{\"k\": \"caf\xC3\xA9\"}\r\n");
    EXPECT_EQ(read.value().stamp, "19:1600000000:123456789");
}

TEST_F(DocumentFilesTest, EmptyFileReadsAsEmptyText)
{
    std::string file = path("empty.json");
    writeFile(file, "");
    FileResult<ReadInfo> read = readDoc(file);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read.value().text->size(), 0u);
}

TEST_F(DocumentFilesTest, InvalidUtf8IsRefused)
{
    std::string file = path("latin1.json");
    writeFile(file, "[\"caf\xE9\"]");
    FileResult<ReadInfo> read = readDoc(file);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "file is not valid UTF-8");
}

// Large files are read and checked in pieces; sequences cut by a piece boundary still count.
TEST_F(DocumentFilesTest, Utf8CheckIsExactAcrossReadPieceBoundaries)
{
    const std::size_t piece = 4 * 1024 * 1024;
    struct Case {
        std::string bytes;
        std::ptrdiff_t start; // relative to the first piece boundary
        bool valid;
    };
    const Case cases[] = {
        {"\xF0\x9F\x98\x80", -3, true}, {"\xF0\x9F\x98\x80", -2, true},
        {"\xF0\x9F\x98\x80", -1, true}, {"\xF0\x9F\x98\x80", 0, true},
        {"\xC3\xA9", -1, true}, {"\xE2\x82\xAC", -2, true},
        {"\x80", 0, false}, {"\x80\x80\x80\x80", -2, false},
        {"\xED\xA0\x80", -1, false}, {"\xF0\x9F\x98", -1, false}, {"\xC3", -1, false},
    };
    std::string file = path("big.json");
    for (const Case& c : cases) {
        std::string text(piece + 1000, 'a');
        text.replace(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(piece) + c.start), c.bytes.size(), c.bytes);
        writeFile(file, text);
        FileResult<ReadInfo> read = readDoc(file);
        EXPECT_EQ(read.ok(), c.valid) << "start " << c.start << " " << read.error();
        if (read) {
            EXPECT_TRUE(read.value().text->view() == text);
        }
    }
}

TEST_F(DocumentFilesTest, SaveWithCurrentStampReplacesFileAndLeavesNoTemporary)
{
    std::string file = path("doc.json");
    writeFile(file, "{\"a\": 1}");
    FileResult<ReadInfo> read = readDoc(file);
    ASSERT_TRUE(read);
    FileResult<WriteInfo> written = writeDoc(file, "{\"a\": 2}", read.value().stamp);
    ASSERT_TRUE(written) << written.error();
    EXPECT_STREQ(written.value().status(), "saved");
    EXPECT_EQ(readFile(file), "{\"a\": 2}");
    EXPECT_EQ(written.value().stamp, statDoc(file).value().stamp);
    EXPECT_TRUE(othersThan("doc.json").empty());
    // The new stamp is good for the next save.
    EXPECT_TRUE(writeDoc(file, "{\"a\": 3}", written.value().stamp).value().saved);
}

TEST_F(DocumentFilesTest, TouchedFileWithSameContentConflicts)
{
    std::string file = path("doc.json");
    writeFile(file, "[1]");
    setModified(file, 1700000000, 0);
    std::optional<std::string> stamp = readDoc(file).value().stamp;
    setModified(file, 1700000000, 100);
    FileResult<WriteInfo> written = writeDoc(file, "[2]", stamp);
    ASSERT_TRUE(written);
    EXPECT_STREQ(written.value().status(), "conflict");
    EXPECT_EQ(written.value().stamp, std::nullopt);
    EXPECT_EQ(readFile(file), "[1]");
    EXPECT_TRUE(othersThan("doc.json").empty());
}

TEST_F(DocumentFilesTest, DeletedFileConflictsAndForcedSaveRecreatesIt)
{
    std::string file = path("doc.json");
    writeFile(file, "[1]");
    std::optional<std::string> stamp = readDoc(file).value().stamp;
    fs::remove(file);
    EXPECT_FALSE(writeDoc(file, "[2]", stamp).value().saved);
    EXPECT_FALSE(fs::exists(file));
    FileResult<WriteInfo> forced = writeDoc(file, "[2]", std::nullopt);
    ASSERT_TRUE(forced) << forced.error();
    EXPECT_TRUE(forced.value().saved);
    EXPECT_EQ(readFile(file), "[2]");
}

TEST_F(DocumentFilesTest, LastWriteBefore1970GivesNullStampAndSavesAreNeverRefused)
{
    std::string file = path("old.json");
    writeFile(file, "[]");
    setModified(file, -86400, 0);
    EXPECT_EQ(statDoc(file).value().stamp, std::nullopt);
    FileResult<ReadInfo> read = readDoc(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value().stamp, std::nullopt);
    FileResult<WriteInfo> written = writeDoc(file, "[1]", read.value().stamp);
    ASSERT_TRUE(written);
    EXPECT_TRUE(written.value().saved);
    EXPECT_TRUE(written.value().stamp.has_value());
}

TEST_F(DocumentFilesTest, ReplacedFileKeepsItsPermissions)
{
    std::string file = path("private.json");
    writeFile(file, "[]");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(writeDoc(file, "[1]", std::nullopt));
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(DocumentFilesTest, TrailingSeparatorOrDotNamesTheLastComponent)
{
    ASSERT_TRUE(writeDoc(path("a.json") + "/", "[1]", std::nullopt));
    EXPECT_EQ(readFile(path("a.json")), "[1]");
    ASSERT_TRUE(writeDoc(path("b.json") + "/.", "[2]", std::nullopt));
    EXPECT_EQ(readFile(path("b.json")), "[2]");
}

TEST_F(DocumentFilesTest, SaveThroughSymbolicLinkUpdatesTheLinkedFile)
{
    fs::create_directory(m_dir / "real");
    std::string real = path("real/data.json");
    std::string link = path("data.json");
    writeFile(real, "[1]");
    fs::create_symlink(real, link);
    FileResult<ReadInfo> read = readDoc(link);
    ASSERT_TRUE(read);
    FileResult<WriteInfo> written = writeDoc(link, "[2]", read.value().stamp);
    ASSERT_TRUE(written) << written.error();
    EXPECT_TRUE(written.value().saved);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readFile(real), "[2]");
    EXPECT_EQ(written.value().stamp, statDoc(link).value().stamp);
}

// Every command checks the path before anything else.
TEST_F(DocumentFilesTest, PathRulesGiveTheirMessages)
{
    std::string file = path("plain.txt");
    writeFile(file, "x");
    struct Case {
        std::string path;
        std::string statMessage;  // stat_doc; empty when it succeeds
        std::string readMessage;  // read_doc
        std::string writeMessage; // write_doc and write_export_bytes
    };
    const std::string notAbsolute = "path must be absolute";
    const std::string noEntry = "No such file or directory (os error 2)";
    const std::string notDirectory = "Not a directory (os error 20)";
    const Case cases[] = {
        {"relative.json", notAbsolute, notAbsolute, notAbsolute},
        {"./dir/../x.json", notAbsolute, notAbsolute, notAbsolute},
        {std::string("rel\0/x.json", 12), notAbsolute, notAbsolute, notAbsolute},
        {std::string("/tmp/a\0b.json", 13), "path contains NUL", "path contains NUL", "path contains NUL"},
        {"/", "", "Is a directory (os error 21)", "path has no parent"},
        {path("sub") + "/..", noEntry, noEntry, "path has no file name"},
        {file + "/x.json", notDirectory, notDirectory, "parent is not a directory"},
        {file + "/deeper/x.json", notDirectory, notDirectory, notDirectory},
        {path("missing") + "/x.json", noEntry, noEntry, noEntry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(statDoc(c.path).error(), c.statMessage);
        EXPECT_EQ(readDoc(c.path).error(), c.readMessage);
        EXPECT_EQ(writeDoc(c.path, "[]", std::nullopt).error(), c.writeMessage);
        EXPECT_EQ(writeExportBytes(c.path, "W10=").error(), c.writeMessage);
    }
}

TEST_F(DocumentFilesTest, MissingFileReportsOperatingSystemError)
{
    EXPECT_EQ(statDoc(path("none.json")).error(), "No such file or directory (os error 2)");
    EXPECT_EQ(readDoc(path("none.json")).error(), "No such file or directory (os error 2)");
}

// RLIMIT_FSIZE makes the disk refuse bytes even for root; run in a child so the limit stays there.
TEST_F(DocumentFilesTest, FailedWriteRemovesTemporaryAndLeavesTargetAsItWas)
{
    std::string file = path("doc.json");
    writeFile(file, "original");
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        FileResult<WriteInfo> written = writeDoc(file, std::string(100000, 'x'), std::nullopt);
        std::string message = written ? "succeeded" : written.error();
        (void)!write(pipeEnds[1], message.data(), message.size());
        _exit(0);
    }
    close(pipeEnds[1]);
    char buffer[256];
    ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    ASSERT_GT(got, 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), "File too large (os error 27)");
    EXPECT_EQ(readFile(file), "original");
    EXPECT_TRUE(othersThan("doc.json").empty());
}

TEST_F(DocumentFilesTest, FailedRenameKeepsTemporaryWithTheNewText)
{
    std::string target = path("folder.json");
    fs::create_directory(target);
    FileResult<WriteInfo> written = writeDoc(target, "[1]", std::nullopt);
    ASSERT_FALSE(written);
    std::vector<std::string> left = othersThan("folder.json");
    ASSERT_EQ(left.size(), 1u);
    // The message names the file that holds the only copy of the new text.
    EXPECT_EQ(written.error(), "Is a directory (os error 21); the new text is kept in " + path(left[0]));
    EXPECT_EQ(left[0].rfind(".folder.json.", 0), 0u);
    EXPECT_EQ(left[0].size(), std::string(".folder.json.").size() + 6);
    EXPECT_EQ(readFile(path(left[0])), "[1]");
    EXPECT_TRUE(fs::is_empty(target));
}

TEST_F(DocumentFilesTest, TemporaryThatCannotBeCreatedIsReported)
{
    // No file can be created in /proc, not even by root.
    FileResult<WriteInfo> written = writeDoc("/proc/zendrel-test.json", "[]", std::nullopt);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find(" (os error "), std::string::npos) << written.error();
}

// A second name of the same file shows whether the target was rewritten in place.
TEST_F(DocumentFilesTest, ExportBytesWriteTargetDirectlyButDocumentsAreReplaced)
{
    std::string target = path("out.bin");
    std::string alias = path("alias.bin");
    writeFile(target, "old content");
    ASSERT_EQ(link(target.c_str(), alias.c_str()), 0);

    FileResult<Nothing> exported = writeExportBytes(target, "AAEC/w==");
    ASSERT_TRUE(exported) << exported.error();
    EXPECT_EQ(readFile(target), std::string("\x00\x01\x02\xFF", 4));
    EXPECT_EQ(readFile(alias), std::string("\x00\x01\x02\xFF", 4));

    ASSERT_TRUE(writeDoc(target, "text export", std::nullopt));
    EXPECT_EQ(readFile(target), "text export");
    EXPECT_EQ(readFile(alias), std::string("\x00\x01\x02\xFF", 4));
}

TEST_F(DocumentFilesTest, ExportBytesRefusesMalformedBase64BeforeTouchingTheFile)
{
    std::string target = path("out.bin");
    writeFile(target, "keep");
    FileResult<Nothing> exported = writeExportBytes(target, "AAE");
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error(), "Invalid input length.");
    EXPECT_EQ(readFile(target), "keep");
    EXPECT_EQ(writeExportBytes("relative.bin", "A").error(), "Invalid input length.");
}

TEST_F(DocumentFilesTest, FilesThatAreNotRegularAreRefusedWithoutWaiting)
{
    std::string fifo = path("pipe.json");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(readDoc(fifo).error(), "not a regular file");
    EXPECT_EQ(readDoc("/dev/zero").error(), "not a regular file");
    EXPECT_EQ(writeExportBytes(fifo, "W10=").error(), "not a regular file");
    EXPECT_EQ(writeDoc(fifo, "[]", std::nullopt).error(), "not a regular file");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(othersThan("pipe.json").empty());
}

// Another program writes part-way through the read. The text handed out must match its stamp:
// with a stamp that matches the changed file, a save of the old text would drop that write.
TEST_F(DocumentFilesTest, WriteWhileReadingIsNeverHiddenBehindAMatchingStamp)
{
    std::string file = path("big.json");
    const std::uint64_t size = std::uint64_t(64) << 20;
    // The writer must land while the read is under way; on a busy machine the read can finish
    // before the writer sees it, so that attempt is made again.
    std::atomic<bool> wrote{false};
    std::optional<FileResult<ReadInfo>> attempt;
    for (int tries = 0; tries < 10 && !wrote; ++tries) {
        writeFile(file, std::string(size, 'a'));
        setModified(file, 1700000000, 0);
        std::atomic<bool> done{false};
        std::thread writer([&] {
            // Watches the reader's descriptor and writes once it has read past the first byte.
            while (!done && !wrote) {
                for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
                    std::error_code error;
                    if (fs::read_symlink(entry.path(), error) != file)
                        continue;
                    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
                    std::string key;
                    std::uint64_t position = 0;
                    info >> key >> position;
                    if (position > 0 && position < size) {
                        int handle = open(file.c_str(), O_WRONLY);
                        wrote = handle >= 0 && pwrite(handle, "b", 1, 0) == 1;
                        close(handle);
                        break;
                    }
                }
            }
        });
        attempt.emplace(readDoc(file));
        done = true;
        writer.join();
    }
    FileResult<ReadInfo>& read = *attempt;
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(wrote) << "the write did not land during the read";
    FileResult<WriteInfo> written = writeDoc(file, "[]", read.value().stamp);
    ASSERT_TRUE(written) << written.error();
    // Read again and handed out whole, or the save asks first.
    EXPECT_TRUE(read.value().text->view().front() == 'b' || !written.value().saved);
    EXPECT_EQ(read.value().text->size(), size);
}

// Another file put in place with the same size and time has the same stamp text: only its
// identity tells it from the file that was read.
TEST_F(DocumentFilesTest, FileReplacedBySameSizeAndTimeConflicts)
{
    std::string file = path("doc.json");
    writeFile(file, "[1]");
    setModified(file, 1700000000, 0);
    std::optional<std::string> stamp = readDoc(file).value().stamp;
    std::string other = path("other.json");
    writeFile(other, "[9]");
    setModified(other, 1700000000, 0);
    ASSERT_EQ(rename(other.c_str(), file.c_str()), 0);
    ASSERT_EQ(statDoc(file).value().stamp, stamp);
    FileResult<WriteInfo> written = writeDoc(file, "[2]", stamp);
    ASSERT_TRUE(written) << written.error();
    EXPECT_STREQ(written.value().status(), "conflict");
    EXPECT_EQ(readFile(file), "[9]");
    // The stamp of a save is tied to the file it wrote, so the next save goes through.
    FileResult<WriteInfo> forced = writeDoc(file, "[3]", std::nullopt);
    ASSERT_TRUE(forced);
    EXPECT_TRUE(writeDoc(file, "[4]", forced.value().stamp).value().saved);
}

// Renaming needs only the folder's permission; a file nobody may write is replaced only when
// that is asked for, and stays read-only.
TEST_F(DocumentFilesTest, ReadOnlyFileAnswersReadOnlyUnlessReplacingIsAsked)
{
    std::string file = path("locked.json");
    writeFile(file, "[1]");
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    std::optional<std::string> stamp = readDoc(file).value().stamp;
    for (const std::optional<std::string>& expected : {stamp, std::optional<std::string>()}) {
        FileResult<WriteInfo> refused = writeDoc(file, "[2]", expected);
        ASSERT_TRUE(refused) << refused.error();
        EXPECT_STREQ(refused.value().status(), "read-only");
        EXPECT_EQ(refused.value().refusal, "Permission denied (os error 13)");
    }
    EXPECT_EQ(readFile(file), "[1]");
    EXPECT_TRUE(othersThan("locked.json").empty());
    FileResult<WriteInfo> replaced = writeDoc(file, "[2]", stamp, true);
    ASSERT_TRUE(replaced) << replaced.error();
    EXPECT_TRUE(replaced.value().saved);
    EXPECT_EQ(readFile(file), "[2]");
    EXPECT_EQ(statOf(file).st_mode & 07777, 0444u);
}

TEST_F(DocumentFilesTest, FileTheUserMayNotWriteAnswersReadOnly)
{
    REQUIRE_ROOT();
    ASSERT_EQ(chmod(m_dir.c_str(), 0777), 0);
    std::string file = path("roots.json");
    writeFile(file, "[1]");
    ASSERT_EQ(chmod(file.c_str(), 0644), 0);
    std::string answer = inChild([&] {
        FileResult<ReadInfo> read = readDoc(file);
        if (!read)
            return read.error();
        FileResult<WriteInfo> written = writeDoc(file, "[2]", read.value().stamp);
        return written ? std::string(written.value().status()) + ": " + written.value().refusal : written.error();
    }, true);
    EXPECT_EQ(answer, "read-only: Permission denied (os error 13)");
    EXPECT_EQ(readFile(file), "[1]");
    EXPECT_EQ(statOf(file).st_uid, 0u);
}

// Root saving another user's set-ID file keeps its owner, its group and every mode bit.
TEST_F(DocumentFilesTest, ReplacedFileKeepsOwnerGroupAndSetIdBits)
{
    REQUIRE_ROOT();
    std::string file = path("tool.json");
    writeFile(file, "[1]");
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(file.c_str(), 06755), 0);
    FileResult<WriteInfo> written = writeDoc(file, "[2]", readDoc(file).value().stamp);
    ASSERT_TRUE(written) << written.error();
    EXPECT_TRUE(written.value().saved);
    struct stat info = statOf(file);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 06755u);
}

// A user who may write a file another user owns (through its group) becomes the owner of the
// saved file: its set-user-ID bit would now run as that user, so it goes. The group stays.
TEST_F(DocumentFilesTest, SavingSomeoneElsesFileDropsTheSetUserIdBit)
{
    REQUIRE_ROOT();
    ASSERT_EQ(chmod(m_dir.c_str(), 0777), 0);
    std::string file = path("shared.json");
    writeFile(file, "[1]");
    ASSERT_EQ(chown(file.c_str(), 0, 65534), 0);
    ASSERT_EQ(chmod(file.c_str(), 06775), 0);
    std::string answer = inChild([&] {
        FileResult<ReadInfo> read = readDoc(file);
        if (!read)
            return read.error();
        FileResult<WriteInfo> written = writeDoc(file, "[2]", read.value().stamp);
        return written ? std::string(written.value().status()) : written.error();
    }, true);
    EXPECT_EQ(answer, "saved");
    EXPECT_EQ(readFile(file), "[2]");
    struct stat info = statOf(file);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 02775u);
}

// ".{name}.XXXXXX" of a 250-byte name is longer than a file name may be: the temporary name is
// cut, on a character boundary.
TEST_F(DocumentFilesTest, FileWithALongNameIsSavedThroughAShortenedTemporaryName)
{
    std::string name;
    for (int i = 0; i < 125; ++i)
        name += "\xC3\xA9";
    std::string file = path(name);
    writeFile(file, "[1]");
    FileResult<WriteInfo> written = writeDoc(file, "[2]", readDoc(file).value().stamp);
    ASSERT_TRUE(written) << written.error();
    EXPECT_TRUE(written.value().saved);
    EXPECT_EQ(readFile(file), "[2]");
    EXPECT_TRUE(othersThan(name).empty());

    // A rename onto a folder fails and keeps the temporary file: look at its name.
    std::string folder = name.substr(0, 248) + "dd";
    fs::create_directory(m_dir / folder);
    ASSERT_FALSE(writeDoc(path(folder), "[3]", std::nullopt));
    std::vector<std::string> kept;
    for (const std::string& other : othersThan(folder))
        if (other != name)
            kept.push_back(other);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_LE(kept[0].size(), 255u);
    EXPECT_EQ(kept[0].rfind("." + name.substr(0, 240), 0), 0u);
    EXPECT_TRUE(isValidUtf8(kept[0]));
}

} // namespace
} // namespace zendrel::files
