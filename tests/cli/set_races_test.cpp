// Real zendrel-cli processes saving one large file at the same time, and saves interrupted
// by a signal while they write.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "cli_folder.h"

namespace fs = std::filesystem;

namespace {

using zendrel::testing::CliProcess;
using zendrel::testing::CliRun;
using zendrel::testing::slurpFile;

class SetRaces : public zendrel::testing::CliFolderTest {
protected:
    void SetUp() override
    {
        CliFolderTest::SetUp();
        m_doc = m_dir / "big.json";
        m_original = "{\"a\": 0, \"b\": 0, \"rows\": [";
        for (int i = 0; i < 300000; ++i)
            m_original += (i ? ",\n" : "") + std::string("{\"id\": ") + std::to_string(i)
                + ", \"name\": \"row " + std::to_string(i) + "\", \"score\": 12.5, \"ok\": true}";
        m_original += "]}";
    }

    void reset() { std::ofstream(m_doc, std::ios::binary) << m_original; }

    // Bytes the process has read so far.
    static std::uint64_t bytesRead(pid_t pid)
    {
        std::ifstream io("/proc/" + std::to_string(pid) + "/io");
        std::string key;
        std::uint64_t value = 0;
        while (io >> key >> value)
            if (key == "rchar:") return value;
        return 0;
    }

    // Stops `process` as soon as it has read the whole document (before it can have written).
    bool stopAfterReading(const CliProcess& process)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (bytesRead(process.pid()) < m_original.size()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return ::kill(process.pid(), SIGSTOP) == 0;
    }

    // True once the process has ended (it stays a zombie until finish() reaps it).
    static bool exited(pid_t pid)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string id, name, state;
        stat >> id >> name >> state;
        return !stat || state == "Z";
    }

    std::vector<std::string> temporaries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            if (e.path().filename().string().rfind(".big.json.", 0) == 0) names.push_back(e.path().string());
        return names;
    }

    fs::path m_doc;
    std::string m_original;
};

// Both processes read the same version before either writes, then race through their saves:
// without a check under a lock through the rename both would succeed and the first edit would
// be lost.
TEST_F(SetRaces, OfTwoSavesOfOneVersionExactlyOneWinsAndTheOtherConflicts)
{
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        reset();
        CliProcess first({"set", m_doc.string(), R"(["a"])", "1"}, m_dir, {}, "first");
        CliProcess second({"set", m_doc.string(), R"(["b"])", "2"}, m_dir, {}, "second");
        ASSERT_TRUE(stopAfterReading(first));
        ASSERT_TRUE(stopAfterReading(second));
        ::kill(first.pid(), SIGCONT);
        ::kill(second.pid(), SIGCONT);
        CliRun a = first.finish();
        CliRun b = second.finish();
        ASSERT_EQ(a.signal, 0);
        ASSERT_EQ(b.signal, 0);
        const std::string text = slurpFile(m_doc);
        if (a.status == 0) {
            EXPECT_EQ(b.status, 3) << b.err;
            EXPECT_EQ(b.err, "zendrel-cli: big.json was modified by another program since you opened it.\n");
            EXPECT_EQ(text, "{\"a\": 1" + m_original.substr(7));
        } else {
            EXPECT_EQ(a.status, 3) << a.err;
            EXPECT_EQ(b.status, 0) << b.err;
            EXPECT_EQ(text, "{\"a\": 0, \"b\": 2" + m_original.substr(15));
        }
        EXPECT_TRUE(temporaries().empty());
    }
}

// An interrupted save removes its temporary file and leaves the document as it was.
TEST_F(SetRaces, InterruptedSaveRemovesItsTemporaryFile)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        bool caught = false;
        // The temporary file lives for the write and the flush; try again if it was missed.
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            reset();
            CliProcess save({"set", m_doc.string(), R"(["a"])", "1"}, m_dir);
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            std::vector<std::string> seen;
            while (std::chrono::steady_clock::now() < deadline) {
                seen = temporaries();
                std::error_code error;
                // Written to: the save has registered it for removal by then.
                if (!seen.empty() && fs::file_size(seen[0], error) > 0 && !error) break;
                if (exited(save.pid())) break;
                seen.clear();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            if (seen.empty()) continue;
            ::kill(save.pid(), signal);
            CliRun run = save.finish();
            if (run.status == 0) continue; // it finished before the signal
            caught = true;
            EXPECT_EQ(run.signal, signal);
            EXPECT_TRUE(temporaries().empty());
            EXPECT_EQ(slurpFile(m_doc), m_original);
        }
        EXPECT_TRUE(caught) << "the temporary file was never seen";
    }
}

} // namespace
