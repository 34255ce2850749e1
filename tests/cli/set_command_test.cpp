// Runs the real zendrel-cli binary on files in a temporary folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli_folder.h"
#include "support/os_messages.h"

namespace fs = std::filesystem;

namespace {

using zendrel::testing::runCli;
using zendrel::testing::slurpFile;

// Binary mode writes the "\r\n" pairs in test text byte for byte, with no newline translation. The
// unnamed stream is closed and flushed at the end of the statement, so the file is complete before
// the CLI runs.
void writeBytes(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// Fixture for the set verb. The CliFolderTest base supplies m_dir and the base run() that launches
// the binary.
class SetCommand : public zendrel::testing::CliFolderTest {
protected:
    // Runs `zendrel-cli set args...`; returns the exit code and keeps stderr in m_err.
    int run(const std::vector<std::string>& args)
    {
        // Puts the verb first, so each test passes only the file and its path/value pairs.
        std::vector<std::string> all{"set"};
        all.insert(all.end(), args.begin(), args.end());
        auto result = CliFolderTest::run(all);
        // Each call overwrites the stderr of the previous run, so tests check m_err right after
        // the run it belongs to.
        m_err = result.err;
        return result.status;
    }

    // Writes `bytes` to `name` under m_dir and returns the full path. A file already there is
    // overwritten.
    fs::path file(const std::string& name, const std::string& bytes)
    {
        fs::path p = m_dir / name;
        writeBytes(p, bytes);
        return p;
    }

    std::string m_err;
};

TEST_F(SetCommand, WritesOnlyTheEditedCharacters)
{
    // CRLF endings, a tab indent, "1.0" and an integer wider than 64 bits let the test check that
    // every byte except the two edited values survives.
    fs::path doc = file("doc.json", "{\r\n\t\"a\": 1.0,\r\n\t\"s\": \"x\",\r\n\t\"big\": 12345678901234567890\r\n}\r\n");
    // Two path/value pairs in one run. The expected text shows that "2" becomes the number 2, and
    // that `say "hi"`, which is not JSON, is stored as a string with its quotes escaped.
    EXPECT_EQ(run({doc.string(), R"(["a"])", "2", R"(["s"])", R"(say "hi")"}), 0) << m_err;
    EXPECT_EQ(slurpFile(doc), "{\r\n\t\"a\": 2,\r\n\t\"s\": \"say \\\"hi\\\"\",\r\n\t\"big\": 12345678901234567890\r\n}\r\n");
    // No temporary file is left beside it.
    std::vector<std::string> names;
    // Lists the folder after the run, so a temporary file left by the save would show up as a
    // second name.
    for (const auto& e : fs::directory_iterator(m_dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"doc.json"});
}

TEST_F(SetCommand, ValueAlreadyThereWritesNothing)
{
    fs::path doc = file("doc.json", "{\"a\": 1.0}");
    // "1" differs from "1.0" as text but not as a value. Matching bytes and an unchanged
    // modification time show that the file was not rewritten at all.
    auto before = fs::last_write_time(doc);
    EXPECT_EQ(run({doc.string(), R"(["a"])", "1"}), 0) << m_err;
    EXPECT_EQ(slurpFile(doc), "{\"a\": 1.0}");
    EXPECT_EQ(fs::last_write_time(doc), before);
}

// One refusal scenario: the file name and bytes, the path/value arguments, the expected exit
// status, and a substring that stderr must contain.
struct RefusalCase {
    const char* name;
    const char* fileName;
    std::string text;
    std::vector<std::string> edits;
    int exitCode;
    std::string message;
};

// gtest calls this to print a parameter in failure messages; printing only the name keeps file
// bytes out of the report.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class SetCommandRefusal : public SetCommand, public testing::WithParamInterface<RefusalCase> {};

TEST_P(SetCommandRefusal, LeavesTheFileAsItWas)
{
    const RefusalCase& c = GetParam();
    // The file name matters to the command: the "json_lines" case uses a ".jsonl" name.
    fs::path doc = file(c.fileName, c.text);
    std::vector<std::string> args{doc.string()};
    args.insert(args.end(), c.edits.begin(), c.edits.end());
    EXPECT_EQ(run(args), c.exitCode);
    EXPECT_NE(m_err.find(c.message), std::string::npos) << m_err;
    // This holds even in cases where an earlier pair was valid ("container", "value_not_utf8"), so
    // one bad pair stops every edit in the run.
    EXPECT_EQ(slurpFile(doc), c.text);
}

// An argument that is not UTF-8: Windows passes arguments as UTF-16, where only a lone surrogate
// is not text.
#ifdef _WIN32
const std::string kNotUtf8Argument = "\xED\xA0\x80";
#else
const std::string kNotUtf8Argument = "\xe9";
#endif

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SetCommandRefusal, testing::Values(
    RefusalCase{"container", "d.json", R"({"a":1,"o":{}})", {R"(["a"])", "2", R"(["o"])", "1"}, 1,
                R"(["o"]: Path does not lead to a scalar value)"},
    RefusalCase{"missing_path", "d.json", R"({"a":1})", {R"(["a",0])", "1"}, 1, "Path does not lead to a scalar value"},
    RefusalCase{"out_of_range", "d.json", R"({"a":1})", {R"(["a"])", "1e400"}, 1, "Number out of range"},
    RefusalCase{"scalar_root", "d.json", "1", {"[]", "2"}, 1, "Cannot replace the root value"},
    RefusalCase{"json_lines", "d.jsonl", "{\"a\":1}\n", {R"([0,"a"])", "2"}, 1,
                "This document is read-only (JSON Lines / log)."},
    RefusalCase{"parse_error", "d.json", R"({"a":1,})", {R"(["a"])", "2"}, 1,
                "Parse error at line 1, column 8: PropertyNameExpected"},
    RefusalCase{"bad_path_key", "d.json", R"({"a":1})", {"a", "2"}, 64, "not a path key: a"},
    RefusalCase{"value_missing", "d.json", R"({"a":1})", {R"(["a"])"}, 64, "usage:"},
    RefusalCase{"not_utf8", "d.json", "[\"\xff\"]", {"[0]", "1"}, 2, "file is not valid UTF-8"},
    RefusalCase{"value_not_utf8", "d.json", R"({"a":"x","b":1})", {R"(["b"])", "2", R"(["a"])", "caf" + kNotUtf8Argument}, 64,
                "VALUE 2 is not valid UTF-8"},
    RefusalCase{"path_key_not_utf8", "d.json", R"({"a":1})", {"[\"" + kNotUtf8Argument + "\"]", "2"}, 64, "PATHKEY 1 is not valid UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// The folder would allow the rename; the file's own permission is what counts.
TEST_F(SetCommand, ReadOnlyFileIsNotReplaced)
{
    fs::path doc = file("locked.json", R"({"a":1})");
    // Leaves only read bits, so nobody, owner included, may write the file itself, while m_dir
    // stays writable.
    fs::permissions(doc, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(run({doc.string(), R"(["a"])", "2"}), 2);
    // The whole stderr must match exactly; os_messages.h supplies the platform's wording for
    // permission denied.
    EXPECT_EQ(m_err, "zendrel-cli: Save failed: " + zendrel::testing::permissionDeniedMessage() + "\n");
    EXPECT_EQ(slurpFile(doc), R"({"a":1})");
    std::vector<std::string> names;
    // A failed save must not leave its temporary file behind either.
    for (const auto& e : fs::directory_iterator(m_dir)) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"locked.json"});
}

TEST_F(SetCommand, MissingFileIsAReadFailure)
{
    // Exit status 2 marks a file that could not be read, unlike the status 1 refusals in the cases
    // above.
    EXPECT_EQ(run({(m_dir / "none.json").string(), R"(["a"])", "1"}), 2);
    EXPECT_NE(m_err.find("os error"), std::string::npos) << m_err;
    // set never creates a file that did not exist.
    EXPECT_FALSE(fs::exists(m_dir / "none.json"));
}

} // namespace

