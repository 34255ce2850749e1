// The file commands on Windows: drive letters, the path rules, stamps in the 100 ns units of
// FILETIME and the replacing rename.
#include "host/document_files.h"
#include "host/file_platform.h"
#include "support/os_messages.h"

#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace zendrel::files {
namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path)
{
    std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path widePath(const std::string& utf8Path) { return fs::path(std::u8string(utf8Path.begin(), utf8Path.end())); }

class DocumentFilesWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        wchar_t temp[MAX_PATH + 1];
        ASSERT_GT(::GetTempPathW(MAX_PATH + 1, temp), 0u);
        m_dir = fs::path(temp) / (L"zendrel-files-" + std::to_wstring(::GetCurrentProcessId()) + L"-"
                                  + std::to_wstring(::GetTickCount64()));
        ASSERT_TRUE(fs::create_directory(m_dir));
    }
    void TearDown() override
    {
        for (const auto& entry : fs::directory_iterator(m_dir))
            ::SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(m_dir);
    }

    // The UTF-8 path of `name` in the test folder, with backslashes and a drive letter.
    std::string path(const std::string& name) const { return utf8(m_dir) + "\\" + name; }

    static void writeFile(const std::string& file, const std::string& bytes)
    {
        std::ofstream(widePath(file), std::ios::binary) << bytes;
    }
    static std::string readFile(const std::string& file)
    {
        std::ifstream in(widePath(file), std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    // Sets the last-write time to `ticks` of 100 ns since 1601-01-01 UTC.
    static void setLastWrite(const std::string& file, std::uint64_t ticks)
    {
        HANDLE handle = ::CreateFileW(widePath(file).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
        EXPECT_TRUE(::SetFileTime(handle, nullptr, nullptr, &time));
        ::CloseHandle(handle);
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> all;
        for (const auto& entry : fs::directory_iterator(m_dir))
            all.push_back(utf8(entry.path().filename()));
        return all;
    }

    fs::path m_dir;
};

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kSeconds1601To1970 = 11'644'473'600;

// A path with a drive letter opens whatever the case of its letters, with either separator.
TEST_F(DocumentFilesWindowsTest, DriveLetterPathsOpenInAnyCaseWithEitherSeparator)
{
    std::string folder = utf8(m_dir);
    ASSERT_GE(folder.size(), 3u);
    ASSERT_TRUE(std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':' && folder[2] == '\\')
        << folder;
    writeFile(path("report.json"), "{\"rows\": []}\r\n");

    std::string upper = path("REPORT.JSON");
    FileResult<ReadInfo> read = readDoc(upper);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(std::string(read.value().text->view()), "{\"rows\": []}\r\n");
    std::string forward = folder + "/report.json";
    for (char& c : forward) c = c == '\\' ? '/' : c;
    EXPECT_EQ(statDoc(forward).value().stamp, read.value().stamp);

    FileResult<WriteInfo> written = writeDoc(upper, "{\"rows\": [1]}\r\n", read.value().stamp);
    ASSERT_TRUE(written) << written.error();
    EXPECT_TRUE(written.value().saved);
    EXPECT_EQ(readFile(path("report.json")), "{\"rows\": [1]}\r\n");
    EXPECT_EQ(names().size(), 1u);
}

// Relative to the current folder, to the current drive's folder or to the current drive's root:
// none of them names one file for sure.
TEST_F(DocumentFilesWindowsTest, PathsWithoutDriveOrShareAreRefused)
{
    const std::string notAbsolute(msgNotAbsolute);
    for (const std::string& relative : {std::string("relative.json"), std::string("data\\x.json"),
                                        std::string(".\\x.json"), std::string("C:relative.json"),
                                        std::string("\\rooted.json"), std::string("/rooted.json"),
                                        std::string("\\\\server"), std::string("\\\\server\\"),
                                        std::string("\\\\?\\relative.json"), std::string("\\\\?\\UNC\\server")}) {
        SCOPED_TRACE(relative);
        EXPECT_EQ(statDoc(relative).error(), notAbsolute);
        EXPECT_EQ(readDoc(relative).error(), notAbsolute);
        EXPECT_EQ(writeDoc(relative, "[]", std::nullopt).error(), notAbsolute);
    }
}

// A path is absolute with a drive, a share on a server, or either behind "\\?\" or "\\.\";
// writing splits it after that root.
TEST_F(DocumentFilesWindowsTest, AbsolutePathRuleKnowsSharesAndTheLongForm)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* root; // empty: not absolute
    };
    const Case cases[] = {
        {L"C:\\data\\x.json", L"C:\\"},
        {L"c:/data/x.json", L"c:/"},
        {L"\\\\server\\share\\x.json", L"\\\\server\\share\\"},
        {L"//server/share/x.json", L"//server/share/"},
        {L"\\\\server\\share", L"\\\\server\\share\\"},
        {L"\\\\?\\C:\\x.json", L"\\\\?\\C:\\"},
        {L"\\\\?\\UNC\\server\\share\\x.json", L"\\\\?\\UNC\\server\\share\\"},
        {L"\\\\.\\D:\\x.json", L"\\\\.\\D:\\"},
        {L"x.json", L""},
        {L"C:x.json", L""},
        {L"\\x.json", L""},
        {L"\\\\server", L""},
        {L"\\\\\\share\\x.json", L""},
        {L"\\\\?\\x.json", L""},
        {L"\\\\?\\UNC\\server", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.path));
        fs::path path(c.path);
        EXPECT_EQ(platform::isAbsolute(path), *c.root != L'\0');
        if (*c.root != L'\0') {
            EXPECT_EQ(platform::splitRoot(path).root.native(), std::wstring(c.root));
        }
    }
}

// Path texts go both ways as WTF-8, so a name holding a lone surrogate (which Windows allows)
// is written out in a message instead of failing the conversion.
TEST_F(DocumentFilesWindowsTest, PathTextsKeepLoneSurrogates)
{
    const std::wstring wide = std::wstring(L"C:\\data\\a") + wchar_t(0xD800) + L"b.json";
    const std::string text = platform::pathToUtf8(fs::path(wide));
    EXPECT_EQ(text, "C:\\data\\a\xED\xA0\x80" "b.json");
    EXPECT_EQ(platform::pathFromUtf8(text).native(), wide);
    EXPECT_EQ(platform::pathToUtf8(fs::path(L"C:\\caf\u00e9.json")), "C:\\caf\xC3\xA9.json");
}

// The long form reads, writes and stamps like the plain one; a share is taken as a place (here
// one that cannot be reached) rather than refused as relative.
TEST_F(DocumentFilesWindowsTest, LongFormPathsAndSharesAreOpened)
{
    std::string longForm = "\\\\?\\" + path("long.json");
    FileResult<WriteInfo> written = writeDoc(longForm, "[\"long\"]", std::nullopt);
    ASSERT_TRUE(written) << written.error();
    EXPECT_TRUE(written.value().saved);
    EXPECT_EQ(readFile(path("long.json")), "[\"long\"]");
    FileResult<ReadInfo> read = readDoc(longForm);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(std::string(read.value().text->view()), "[\"long\"]");
    EXPECT_EQ(read.value().stamp, statDoc(path("long.json")).value().stamp);
    EXPECT_EQ(names(), std::vector<std::string>{"long.json"});

    for (const std::string& share : {std::string("\\\\zendrel-test.invalid\\share\\x.json"),
                                     std::string("\\\\?\\UNC\\zendrel-test.invalid\\share\\x.json")}) {
        SCOPED_TRACE(share);
        FileResult<ReadInfo> unreachable = readDoc(share);
        ASSERT_FALSE(unreachable);
        EXPECT_NE(unreachable.error().find(" (os error "), std::string::npos) << unreachable.error();
        FileResult<WriteInfo> notWritten = writeDoc(share, "[]", std::nullopt);
        ASSERT_FALSE(notWritten);
        EXPECT_NE(notWritten.error().find(" (os error "), std::string::npos) << notWritten.error();
    }
}

// FILETIME counts 100 ns: a stamp's nanoseconds are a multiple of 100 and keep every tick.
TEST_F(DocumentFilesWindowsTest, StampsKeepEvery100NanosecondTick)
{
    std::string file = path("a.json");
    writeFile(file, std::string(1234, ' '));
    setLastWrite(file, (kSeconds1601To1970 + 1'700'000'000) * kTicksPerSecond + 1'234'567);
    EXPECT_EQ(statDoc(file).value().stamp, "1234:1700000000:123456700");
    setLastWrite(file, (kSeconds1601To1970 + 1'700'000'000) * kTicksPerSecond + 1'234'568);
    FileResult<ReadInfo> read = readDoc(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value().stamp, "1234:1700000000:123456800");

    // A save of the earlier version now conflicts: one tick told them apart.
    EXPECT_FALSE(writeDoc(file, "[]", "1234:1700000000:123456700").value().saved);
    FileResult<WriteInfo> written = writeDoc(file, "[]", read.value().stamp);
    ASSERT_TRUE(written) << written.error();
    ASSERT_TRUE(written.value().stamp);
    std::string nanos = written.value().stamp->substr(written.value().stamp->rfind(':') + 1);
    EXPECT_EQ(std::stoul(nanos) % 100, 0u) << *written.value().stamp;

    // Before 1970 there is no stamp, and saves are not refused.
    setLastWrite(file, (kSeconds1601To1970 - 86'400) * kTicksPerSecond);
    EXPECT_EQ(statDoc(file).value().stamp, std::nullopt);
}

// The new text goes to a temporary file beside the target, renamed over it; a folder in the
// target's place is not replaced, and the temporary file keeps the text.
TEST_F(DocumentFilesWindowsTest, TemporaryFileIsRenamedOverTheTarget)
{
    std::string file = path("doc.json");
    writeFile(file, "[1]");
    FileResult<WriteInfo> written = writeDoc(file, "[2]", readDoc(file).value().stamp);
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(readFile(file), "[2]");
    EXPECT_EQ(written.value().stamp, statDoc(file).value().stamp);
    EXPECT_EQ(names(), std::vector<std::string>{"doc.json"});

    std::string folder = path("folder.json");
    fs::create_directory(widePath(folder));
    FileResult<WriteInfo> refused = writeDoc(folder, "[3]", std::nullopt);
    ASSERT_FALSE(refused) << refused.value().status();
    EXPECT_NE(refused.error().find(" (os error "), std::string::npos) << refused.error();
    std::vector<std::string> left;
    for (const std::string& name : names()) {
        if (name != "doc.json" && name != "folder.json") left.push_back(name);
    }
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".folder.json.", 0), 0u);
    EXPECT_EQ(readFile(path(left[0])), "[3]");
}

// The read-only attribute: a save answers read-only with the system's "access denied" unless
// replacing is asked for, and the replaced file keeps the attribute.
TEST_F(DocumentFilesWindowsTest, ReadOnlyAttributeAnswersReadOnlyUnlessReplacingIsAsked)
{
    std::string file = path("locked.json");
    writeFile(file, "[1]");
    ASSERT_TRUE(::SetFileAttributesW(widePath(file).c_str(), FILE_ATTRIBUTE_READONLY));
    std::optional<std::string> stamp = readDoc(file).value().stamp;
    for (const std::optional<std::string>& expected : {stamp, std::optional<std::string>()}) {
        FileResult<WriteInfo> refused = writeDoc(file, "[2]", expected);
        ASSERT_TRUE(refused) << refused.error();
        EXPECT_STREQ(refused.value().status(), "read-only");
        EXPECT_EQ(refused.value().refusal, zendrel::testing::windowsOsError(ERROR_ACCESS_DENIED));
    }
    EXPECT_EQ(readFile(file), "[1]");
    EXPECT_EQ(names(), std::vector<std::string>{"locked.json"});

    FileResult<WriteInfo> replaced = writeDoc(file, "[2]", stamp, true);
    ASSERT_TRUE(replaced) << replaced.error();
    EXPECT_TRUE(replaced.value().saved);
    EXPECT_EQ(readFile(file), "[2]");
    EXPECT_TRUE(::GetFileAttributesW(widePath(file).c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(names(), std::vector<std::string>{"locked.json"});
}

// A stamp belongs to the file it was handed out for: another file renamed into its place with
// the same size and write time is a conflict (volume serial number and file index differ).
TEST_F(DocumentFilesWindowsTest, AFileRenamedIntoPlaceWithTheSameStampConflicts)
{
    std::string file = path("doc.json"), other = path("other.json");
    const std::uint64_t ticks = (kSeconds1601To1970 + 1'700'000'000) * kTicksPerSecond;
    writeFile(file, "[1]");
    setLastWrite(file, ticks);
    FileResult<ReadInfo> read = readDoc(file);
    ASSERT_TRUE(read) << read.error();
    writeFile(other, "[9]");
    setLastWrite(other, ticks);
    ASSERT_TRUE(::MoveFileExW(widePath(other).c_str(), widePath(file).c_str(), MOVEFILE_REPLACE_EXISTING));
    ASSERT_EQ(statDoc(file).value().stamp, read.value().stamp);

    FileResult<WriteInfo> written = writeDoc(file, "[2]", read.value().stamp);
    ASSERT_TRUE(written) << written.error();
    EXPECT_STREQ(written.value().status(), "conflict");
    EXPECT_EQ(readFile(file), "[9]");
}

// A save waits while another holds the lock on the file (LockFileEx) and goes through once it
// is released; the lock covers no content byte, so reading is never held up.
TEST_F(DocumentFilesWindowsTest, ASaveWaitsForAnotherSavesLock)
{
    std::string file = path("doc.json");
    writeFile(file, "[1]");
    std::optional<std::string> stamp = readDoc(file).value().stamp;
    HANDLE holder = ::CreateFileW(widePath(file).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFE;
    at.OffsetHigh = 0x7FFFFFFF;
    ASSERT_TRUE(::LockFileEx(holder, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
    EXPECT_TRUE(readDoc(file)) << "reading is not held up";

    auto start = std::chrono::steady_clock::now();
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::UnlockFileEx(holder, 0, 1, 0, &at);
        ::CloseHandle(holder);
    });
    FileResult<WriteInfo> written = writeDoc(file, "[2]", stamp);
    auto waited = std::chrono::steady_clock::now() - start;
    release.join();
    ASSERT_TRUE(written) << written.error();
    EXPECT_TRUE(written.value().saved);
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    EXPECT_EQ(readFile(file), "[2]");
}

// A device (NUL, whatever folder names it) is not a file to read or save into.
TEST_F(DocumentFilesWindowsTest, DevicesAreNotRegularFiles)
{
    std::string device = path("NUL");
    EXPECT_EQ(readDoc(device).error(), msgNotRegular);
    FileResult<WriteInfo> written = writeDoc(device, "[1]", std::nullopt);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), msgNotRegular);
    EXPECT_TRUE(names().empty());
}

} // namespace
} // namespace zendrel::files
