// Runs the real zendrel-cli under lowered address-space limits (set in the child before exec)
// and on an input that would take all memory: every run either succeeds or ends with exit 2 and
// a memory message, and a file being saved is never changed by a run that failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "cli_folder.h"
#include "support/sanitizers.h"

namespace fs = std::filesystem;

namespace {

using zendrel::testing::CliOptions;
using zendrel::testing::CliRun;
using zendrel::testing::runCliWith;
using zendrel::testing::slurpFile;

constexpr std::size_t MiB = std::size_t(1) << 20;

class MemoryLimits : public zendrel::testing::CliFolderTest {
protected:
    void SetUp() override
    {
        if (zendrel::testing::kAddressSanitizer)
            GTEST_SKIP() << zendrel::testing::kNoLimitUnderSanitizer;
        CliFolderTest::SetUp();
    }

    // The smallest limit under which zendrel-cli starts at all (it prints its usage, exit 64).
    std::size_t startingLimit()
    {
        for (std::size_t limit = 2 * MiB;; limit += MiB) {
            if (runCliWith({}, m_dir, CliOptions{.addressSpace = limit}).status == 64) return limit;
            if (limit > 256 * MiB) return 0;
        }
    }

    std::vector<std::string> temporaries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            if (e.path().filename().string().front() == '.') names.push_back(e.path().filename().string());
        return names;
    }
};

// A document whose strings hold most of its bytes: reading it takes little more than the text,
// saving it a second text, so the limits below reach the reader, the splice and the write.
std::string stringHeavyDocument()
{
    std::string doc = "{\"a\": 0, \"rows\": [";
    for (int i = 0; i < 2000; ++i) {
        if (i) doc += ",\n";
        doc += "{\"id\": " + std::to_string(i) + ", \"text\": \"" + std::string(4000, char('a' + i % 26)) + "\\n\"}";
    }
    return doc + "]}";
}

TEST_F(MemoryLimits, SetEitherSavesOrFailsCleanlyUnderAnyAddressSpaceLimit)
{
    const std::string original = stringHeavyDocument();
    fs::path doc = write("doc.json", original);
    const std::size_t base = startingLimit();
    ASSERT_GT(base, 0u);
    int saved = 0, refused = 0;
    std::vector<std::string> messages;
    for (std::size_t limit = base; limit <= base + 8 * original.size(); limit += original.size() / 2) {
        SCOPED_TRACE("limit " + std::to_string(limit / MiB) + " MiB");
        write("doc.json", original);
        CliRun run = runCliWith({"set", doc.string(), R"(["a"])", "7"}, m_dir, CliOptions{.addressSpace = limit});
        ASSERT_EQ(run.signal, 0) << run.err;
        if (run.status == 0) {
            ++saved;
            EXPECT_EQ(slurpFile(doc), "{\"a\": 7" + original.substr(7));
        } else {
            ++refused;
            EXPECT_EQ(run.status, 2) << run.err;
            EXPECT_NE(run.err.find("ot enough memory"), std::string::npos) << run.err;
            EXPECT_EQ(slurpFile(doc), original);
            messages.push_back(run.err);
        }
        EXPECT_TRUE(temporaries().empty());
    }
    EXPECT_GT(saved, 0);
    EXPECT_GT(refused, 0);
    // Somewhere between the two the document was read but could not be saved.
    bool failedWhileSaving = false;
    for (const std::string& m : messages) failedWhileSaving |= m.rfind("zendrel-cli: Save failed: ", 0) == 0;
    EXPECT_TRUE(failedWhileSaving);
}

TEST_F(MemoryLimits, ParseEitherPrintsOrFailsCleanlyUnderAnyAddressSpaceLimit)
{
    // Dense numbers: many values for few bytes, so the node array must grow past its first
    // reservation before the limit is reached.
    std::string doc = "[";
    for (int i = 0; i < 1500000; ++i) doc += (i ? "," : "") + std::to_string(i % 10);
    doc += "]";
    fs::path file = write("numbers.json", doc);
    const std::size_t base = startingLimit();
    ASSERT_GT(base, 0u);
    int printed = 0, refused = 0;
    for (std::size_t limit = base; limit <= base + 40 * doc.size(); limit += 2 * doc.size()) {
        SCOPED_TRACE("limit " + std::to_string(limit / MiB) + " MiB");
        CliRun run = runCliWith({"parse", file.string()}, m_dir, CliOptions{.addressSpace = limit});
        ASSERT_EQ(run.signal, 0) << run.err;
        if (run.status == 0) {
            ++printed;
            EXPECT_EQ(run.out, doc + "\n");
        } else {
            ++refused;
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.err, "zendrel-cli: Not enough memory to open numbers.json\n");
        }
    }
    EXPECT_GT(printed, 0);
    EXPECT_GT(refused, 0);
}

// A sparse file claims more bytes than there is memory for.
TEST_F(MemoryLimits, HugeSparseFileFailsWithAMemoryMessage)
{
    fs::path file = m_dir / "sparse.json";
    int handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(handle, 0);
    bool sized = ::ftruncate(handle, off_t(30) << 30) == 0;
    ::close(handle);
    if (!sized) GTEST_SKIP() << "this file system holds no 30 GB sparse file";
    CliRun parse = runCliWith({"parse", file.string()}, m_dir, CliOptions{.addressSpace = 4096 * MiB});
    EXPECT_EQ(parse.signal, 0);
    EXPECT_EQ(parse.status, 2);
    EXPECT_EQ(parse.err, "zendrel-cli: Not enough memory to open sparse.json\n");
    CliRun set = runCliWith({"set", file.string(), "[0]", "1"}, m_dir, CliOptions{.addressSpace = 4096 * MiB});
    EXPECT_EQ(set.status, 2);
    EXPECT_EQ(set.err, "zendrel-cli: Not enough memory to open sparse.json\n");
    EXPECT_EQ(fs::file_size(file), std::uintmax_t(30) << 30);
}

} // namespace
