#include "host/document_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

    fs::path m_dir;
};

TEST_F(DocumentFilesTest, stampIsSizeSecondsAndNanosOfLastWrite)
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

TEST_F(DocumentFilesTest, readGivesTextAndStampOfVersionRead)
{
    std::string file = path("a.json");
    writeFile(file, "\xEF\xBB\xBF{\"k\": \"caf\xC3\xA9\"}\r\n");
    setModified(file, 1600000000, 123456789);
    FileResult<ReadInfo> read = readDoc(file);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read.value().text->view(), "\xEF\xBB\xBF{\"k\": \"caf\xC3\xA9\"}\r\n");
    EXPECT_EQ(read.value().stamp, "19:1600000000:123456789");
}

TEST_F(DocumentFilesTest, emptyFileReadsAsEmptyText)
{
    std::string file = path("empty.json");
    writeFile(file, "");
    FileResult<ReadInfo> read = readDoc(file);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read.value().text->size(), 0u);
}

TEST_F(DocumentFilesTest, invalidUtf8IsRefused)
{
    std::string file = path("latin1.json");
    writeFile(file, "[\"caf\xE9\"]");
    FileResult<ReadInfo> read = readDoc(file);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), "file is not valid UTF-8");
}

// Large files are read and checked in pieces; sequences cut by a piece boundary still count.
TEST_F(DocumentFilesTest, utf8CheckIsExactAcrossReadPieceBoundaries)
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

TEST_F(DocumentFilesTest, saveWithCurrentStampReplacesFileAndLeavesNoTemporary)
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

TEST_F(DocumentFilesTest, touchedFileWithSameContentConflicts)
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

TEST_F(DocumentFilesTest, deletedFileConflictsAndForcedSaveRecreatesIt)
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

TEST_F(DocumentFilesTest, lastWriteBefore1970GivesNullStampAndSavesAreNeverRefused)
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

TEST_F(DocumentFilesTest, replacedFileKeepsItsPermissions)
{
    std::string file = path("private.json");
    writeFile(file, "[]");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(writeDoc(file, "[1]", std::nullopt));
    struct stat info;
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(DocumentFilesTest, trailingSeparatorOrDotNamesTheLastComponent)
{
    ASSERT_TRUE(writeDoc(path("a.json") + "/", "[1]", std::nullopt));
    EXPECT_EQ(readFile(path("a.json")), "[1]");
    ASSERT_TRUE(writeDoc(path("b.json") + "/.", "[2]", std::nullopt));
    EXPECT_EQ(readFile(path("b.json")), "[2]");
}

TEST_F(DocumentFilesTest, saveThroughSymbolicLinkUpdatesTheLinkedFile)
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
TEST_F(DocumentFilesTest, pathRulesGiveTheirMessages)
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

TEST_F(DocumentFilesTest, missingFileReportsOperatingSystemError)
{
    EXPECT_EQ(statDoc(path("none.json")).error(), "No such file or directory (os error 2)");
    EXPECT_EQ(readDoc(path("none.json")).error(), "No such file or directory (os error 2)");
}

// RLIMIT_FSIZE makes the disk refuse bytes even for root; run in a child so the limit stays there.
TEST_F(DocumentFilesTest, failedWriteRemovesTemporaryAndLeavesTargetAsItWas)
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

TEST_F(DocumentFilesTest, failedRenameKeepsTemporaryWithTheNewText)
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

TEST_F(DocumentFilesTest, temporaryThatCannotBeCreatedIsReported)
{
    // No file can be created in /proc, not even by root.
    FileResult<WriteInfo> written = writeDoc("/proc/zendrel-test.json", "[]", std::nullopt);
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find(" (os error "), std::string::npos) << written.error();
}

// A second name of the same file shows whether the target was rewritten in place.
TEST_F(DocumentFilesTest, exportBytesWriteTargetDirectlyButDocumentsAreReplaced)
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

TEST_F(DocumentFilesTest, exportBytesRefusesMalformedBase64BeforeTouchingTheFile)
{
    std::string target = path("out.bin");
    writeFile(target, "keep");
    FileResult<Nothing> exported = writeExportBytes(target, "AAE");
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error(), "Invalid input length.");
    EXPECT_EQ(readFile(target), "keep");
    EXPECT_EQ(writeExportBytes("relative.bin", "A").error(), "Invalid input length.");
}

} // namespace
} // namespace zendrel::files
