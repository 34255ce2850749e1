// Watches the system calls of a real `zendrel-cli set` under strace: the order in which a save
// creates, protects, writes, flushes, locks and renames, and what it reports when the system
// refuses one of those steps (faults injected by strace).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "cli_folder.h"
#include "support/sanitizers.h"

namespace fs = std::filesystem;

namespace {

using zendrel::testing::CliOptions;
using zendrel::testing::CliRun;
using zendrel::testing::runCliWith;
using zendrel::testing::slurpFile;

const std::string kOriginal = "{\"a\": 1, \"b\": [1, 2, 3]}\n";
const std::string kEdited = "{\"a\": 2, \"b\": [1, 2, 3]}\n";

class SaveSyscalls : public zendrel::testing::CliFolderTest {
protected:
    void SetUp() override
    {
        if (std::system("strace -o /dev/null true > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "strace is missing or may not trace here";
        CliFolderTest::SetUp();
        m_doc = write("doc.json", kOriginal);
    }

    // Runs `zendrel-cli set doc.json ["a"] 2` under strace with `straceArgs`; the trace of the
    // main thread (which writes the file) goes to m_trace.
    CliRun traced(std::vector<std::string> straceArgs)
    {
        std::vector<std::string> wrapper{"strace", "-qq", "-y", "-o", (m_dir / "trace").string()};
        if (zendrel::testing::kAddressSanitizer) {
            // The leak checker cannot run under ptrace and would fail every traced run.
            const char* options = std::getenv("ASAN_OPTIONS");
            wrapper.push_back("-E");
            wrapper.push_back(std::string("ASAN_OPTIONS=") + (options ? options : "") + ":detect_leaks=0");
        }
        wrapper.insert(wrapper.end(), straceArgs.begin(), straceArgs.end());
        CliRun run = runCliWith({"set", m_doc.string(), R"(["a"])", "2"}, m_dir, CliOptions{.wrapper = wrapper});
        m_trace = slurpFile(m_dir / "trace");
        fs::remove(m_dir / "trace");
        return run;
    }

    std::vector<std::string> traceLines() const
    {
        std::vector<std::string> lines;
        std::istringstream in(m_trace);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    std::vector<fs::path> temporaries() const
    {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(m_dir))
            if (e.path().filename().string().rfind(".doc.json.", 0) == 0) found.push_back(e.path());
        return found;
    }

    fs::path m_doc;
    std::string m_trace;
};

TEST_F(SaveSyscalls, TemporaryIsPrivateAndProtectedBeforeItsFirstByteAndTheRenameIsLockedAndFlushed)
{
    ASSERT_EQ(::chmod(m_doc.c_str(), 0640), 0);
    CliRun run = traced({"-e", "trace=openat,fchown,fchmod,write,fsync,close,flock,rename"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(slurpFile(m_doc), kEdited);

    // One event per step on the temporary file, the document or its folder, in trace order.
    const std::string temp = "/.doc.json.";
    const std::string doc = m_doc.string() + ">";
    const std::string folder = "<" + m_dir.string() + ">";
    std::vector<std::string> events;
    for (const std::string& line : traceLines()) {
        auto on = [&](const std::string& call, const std::string& what) {
            return line.rfind(call + "(", 0) == 0 && line.find(what) != std::string::npos && line.find("= -1") == std::string::npos;
        };
        if (on("openat", temp)) events.push_back(line.find("O_CREAT|O_EXCL") != std::string::npos && line.find(", 0600)") != std::string::npos ? "create private" : "create other: " + line);
        else if (on("fchown", temp)) events.push_back("fchown");
        else if (on("fchmod", temp)) events.push_back(line.find(", 0640)") != std::string::npos ? "fchmod 0640" : "fchmod other: " + line);
        else if (on("write", temp)) { if (events.empty() || events.back() != "write") events.push_back("write"); }
        else if (on("fsync", temp)) events.push_back("fsync temporary");
        else if (on("close", temp)) events.push_back("close temporary");
        else if (on("flock", doc) && line.find("LOCK_EX") != std::string::npos) events.push_back("lock document");
        else if (on("rename", temp)) events.push_back("rename");
        else if (on("fsync", folder)) events.push_back("fsync folder");
    }
    const std::vector<std::string> expected{"create private", "fchown",  "fchmod 0640", "write",       "fsync temporary",
                                            "close temporary", "lock document", "rename", "fsync folder"};
    EXPECT_EQ(events, expected) << m_trace;
}

struct Fault {
    const char* name;
    const char* inject; // strace's fault, without its "when"
    const char* syscall;
    const char* call; // what the failing call acts on: "temporary", "folder" or "rename"
    std::string message; // the report after "Save failed: ", up to any kept file's name
    bool keepsTemporary;
    bool saved; // the document was replaced before the failure
};

void PrintTo(const Fault& f, std::ostream* os) { *os << f.name; }

class SaveFault : public SaveSyscalls, public testing::WithParamInterface<Fault> {
protected:
    // The ordinal, among the main thread's calls of `syscall`, of the first that acts on `call`.
    int ordinalOf(const std::string& syscall, const std::string& call)
    {
        CliRun dry = traced({"-e", "trace=" + syscall});
        EXPECT_EQ(dry.status, 0) << dry.err;
        std::ofstream(m_doc, std::ios::binary) << kOriginal;
        int ordinal = 0;
        for (const std::string& line : traceLines()) {
            if (line.rfind(syscall + "(", 0) != 0) continue;
            ++ordinal;
            bool hit = call == "temporary" ? line.find("/.doc.json.") != std::string::npos
                     : call == "folder"    ? line.find("<" + m_dir.string() + ">") != std::string::npos
                                           : true;
            if (hit) return ordinal;
        }
        return 0;
    }
};

TEST_P(SaveFault, IsReportedAndLeavesTheDocumentAndTemporaryAsSaid)
{
    const Fault& f = GetParam();
    int when = ordinalOf(f.syscall, f.call);
    ASSERT_GT(when, 0) << m_trace;
    CliRun run = traced({"-e", std::string("inject=") + f.syscall + ":" + f.inject + ":when=" + std::to_string(when)});
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.err.rfind("zendrel-cli: Save failed: " + f.message, 0), 0u) << run.err;
    EXPECT_EQ(slurpFile(m_doc), f.saved ? kEdited : kOriginal);
    std::vector<fs::path> left = temporaries();
    if (f.keepsTemporary) {
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(run.err, "zendrel-cli: Save failed: " + f.message + "; the new text is kept in " + left[0].string() + "\n");
        EXPECT_EQ(slurpFile(left[0]), kEdited);
    } else {
        EXPECT_TRUE(left.empty());
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Faults, SaveFault, testing::Values(
    Fault{"fchmod_refused", "error=EPERM", "fchmod", "temporary", "Operation not permitted (os error 1)", false, false},
    Fault{"flush_fails", "error=EIO", "fsync", "temporary", "Input/output error (os error 5)", true, false},
    Fault{"close_fails", "error=EIO", "close", "temporary", "Input/output error (os error 5)", true, false},
    Fault{"rename_fails", "error=EXDEV", "rename", "rename", "Invalid cross-device link (os error 18)", true, false},
    Fault{"folder_flush_fails", "error=EIO", "fsync", "folder",
          "Input/output error (os error 5); doc.json was saved, but the save may not survive a power loss", false, true}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
