// zendrel-cli skeleton and facts print the two texts exactly as the AI features use them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cli_runner.h"

namespace fs = std::filesystem;

namespace {

using zendrel::testing::CliRun;
using zendrel::testing::runCli;

// Each test process gets its own folder, named by its process id, so test runs in parallel do not
// share files.
class SkeletonAndFacts : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("zendrel-skeleton-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    // remove_all deletes the folder with every file that write() put in it.
    void TearDown() override { fs::remove_all(m_dir); }

    // Returns the path as a string, ready to pass as a CLI argument.
    std::string write(const std::string& name, const std::string& bytes)
    {
        fs::path file = m_dir / name;
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }

    fs::path m_dir;
};

} // namespace

TEST_F(SkeletonAndFacts, PrintTheTextsOfJsonAndJsonLines)
{
    // "note" is a string in one order and null in the other. The expected skeleton shows this as
    // "string|null", with one example taken from each.
    std::string json = write("orders.json", R"({"orders":[{"id":1,"note":"first"},{"id":2,"note":null}],"count":2})");
    CliRun skeleton = runCli({"skeleton", json}, m_dir);
    EXPECT_EQ(skeleton.status, 0) << skeleton.err;
    EXPECT_EQ(skeleton.out, "root: object\norders: array len=2\norders[]: object\norders[].id: number e.g. 1, 2\n"
                            "orders[].note: string|null e.g. \"first\", null\ncount: number e.g. 2\n");
    CliRun facts = runCli({"facts", json}, m_dir);
    EXPECT_EQ(facts.status, 0) << facts.err;
    // facts counts 5 distinct paths: orders, orders[], orders[].id, orders[].note and count. The
    // deepest is 3 levels.
    EXPECT_EQ(facts.out, "root: object (keys: orders, count)\norders \xe2\x80\x94 2 items\n"
                         "fields: 5 distinct paths, up to 3 levels deep (deepest: orders[].id)\n"
                         "numeric fields: 2 \xe2\x80\x94 count, orders[].id\n");

    // The ".jsonl" name makes each line one element of a root array, so paths start at "[]".
    std::string lines = write("events.jsonl", "{\"level\":\"info\"}\n{\"level\":\"warn\",\"ms\":3}\n");
    EXPECT_EQ(runCli({"skeleton", lines}, m_dir).out,
              "root: array\n[]: object\n[].level: string e.g. \"info\", \"warn\"\n[].ms: number e.g. 3\n");
    EXPECT_EQ(runCli({"facts", lines}, m_dir).out,
              "root: array\n(root array) \xe2\x80\x94 2 items\n"
              "fields: 3 distinct paths, up to 2 levels deep (deepest: [].level)\n"
              "numeric fields: only 1 \xe2\x80\x94 [].ms\n");

    // Standard input, as JSON Lines with --lines.
    CliRun piped = runCli({"skeleton", "--lines", "-"}, m_dir, lines);
    EXPECT_EQ(piped.status, 0) << piped.err;
    // Piping the same bytes with --lines must give exactly what the named ".jsonl" file gave.
    EXPECT_EQ(piped.out, runCli({"skeleton", lines}, m_dir).out);
}

TEST_F(SkeletonAndFacts, ParseErrorsUnreadableFilesAndWrongUsage)
{
    std::string broken = write("broken.json", "{\"a\": [1, 2,, 3]}");
    for (const char* verb : {"skeleton", "facts"}) {
        CliRun run = runCli({verb, broken}, m_dir);
        EXPECT_EQ(run.status, 1) << verb;
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("line 1"), std::string::npos) << run.err;

        // An unreadable file exits 2, while a parse error exits 1.
        run = runCli({verb, (m_dir / "missing.json").string()}, m_dir);
        EXPECT_EQ(run.status, 2) << verb;
        EXPECT_NE(run.err.find("os error"), std::string::npos) << run.err;

        // No file argument, or one argument too many, is a usage error: exit 64.
        EXPECT_EQ(runCli({verb}, m_dir).status, 64);
        EXPECT_EQ(runCli({verb, broken, broken}, m_dir).status, 64);
    }
}
