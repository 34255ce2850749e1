#include "cli_folder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using CliFind = zendrel::testing::CliFolderTest;

const char* kSample = R"({"a": {"x": 1, "status": "ok"}, "b": 2, "rows": [{"id": 1, "tag": "t", "status": "E"},)"
                      R"( {"id": 5}, {"id": "7", "tags": ["x", "y"]}], "status": "top", "first name": "Ann"})";

TEST_F(CliFind, QueryPrintsDisplayPathsOrKeysInMatchOrder)
{
    std::string file = write("doc.json", kSample);
    auto paths = run({"query", file, "$..status"});
    EXPECT_EQ(paths.status, 0);
    EXPECT_EQ(paths.out, "status\na.status\nrows[0].status\n");
    EXPECT_EQ(paths.err, "zendrel-cli: 3 matches\n");

    auto keys = run({"query", "--keys", file, "$..status"});
    EXPECT_EQ(keys.status, 0);
    EXPECT_EQ(keys.out, "[\"status\"]\n[\"a\",\"status\"]\n[\"rows\",0,\"status\"]\n");

    EXPECT_EQ(run({"query", file, "$"}).out, "$\n");
    EXPECT_EQ(run({"query", file, "$['first name']", "--keys"}).out, "[\"first name\"]\n");
    auto none = run({"query", file, "$.nothing"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "zendrel-cli: 0 matches\n");
}

TEST_F(CliFind, SearchPrintsItsMatches)
{
    std::string file = write("doc.json", kSample);
    auto found = run({"search", file, "T"});
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out, "a.status\nrows[0].tag\nrows[0].status\nrows[2].tags\nstatus\n[\"first name\"]\n");
    EXPECT_EQ(found.err, "zendrel-cli: 6 matches\n");
    EXPECT_EQ(run({"search", "--keys", file, "ann"}).out, "[\"first name\"]\n");
    EXPECT_EQ(zendrel::testing::runCli({"search", "-", "ann"}, m_dir, file).out, "[\"first name\"]\n");
    EXPECT_EQ(run({"search", file, ""}).err, "zendrel-cli: 0 matches\n");

    std::string numbers = write("numbers.json", "[-5, 5, \"--x\"]");
    EXPECT_EQ(run({"search", numbers, "-5"}).out, "[0]\n");
    EXPECT_EQ(run({"search", numbers, "--", "--x"}).out, "[2]\n");
}

TEST_F(CliFind, CappedRunsSaySo)
{
    std::string doc = "[";
    for (int i = 0; i < 10001; ++i) doc += i ? ",1" : "1";
    std::string file = write("many.json", doc + "]");
    auto capped = run({"query", file, "$[*]"});
    EXPECT_EQ(capped.status, 0);
    EXPECT_EQ(capped.err, "zendrel-cli: 10000+ matches (capped)\n");
    EXPECT_EQ(std::count(capped.out.begin(), capped.out.end(), '\n'), 10000);
    EXPECT_EQ(capped.out.substr(capped.out.size() - 7), "[9999]\n");
    EXPECT_EQ(run({"search", file, "1"}).err, "zendrel-cli: 10000+ matches (capped)\n");
    EXPECT_EQ(run({"query", file, "$[:1]"}).err, "zendrel-cli: col 3: Not supported in this version: array slices\n");
}

TEST_F(CliFind, ErrorsAndTheirExitStatuses)
{
    std::string file = write("doc.json", kSample);
    auto union_ = run({"query", file, "$[1,2]"});
    EXPECT_EQ(union_.status, 1);
    EXPECT_EQ(union_.out, "");
    EXPECT_EQ(union_.err, "zendrel-cli: col 4: Not supported in this version: union selectors\n");
    EXPECT_EQ(run({"query", file, "$[?(@.a = 1)]"}).err, "zendrel-cli: col 9: use == for equality, not =\n");
    EXPECT_EQ(run({"query", file, ""}).err, "zendrel-cli: col 1: Empty query — start with $\n");
    // The query is checked before the file is read.
    EXPECT_EQ(run({"query", (m_dir / "missing.json").string(), "$["}).err, "zendrel-cli: col 3: unterminated [ selector\n");

    std::string broken = write("broken.json", "{\"a\": [1, 2}");
    auto parseError = run({"query", broken, "$.a"});
    EXPECT_EQ(parseError.status, 1);
    EXPECT_EQ(parseError.out, "");
    EXPECT_EQ(parseError.err, run({"parse", broken}).err);
    EXPECT_EQ(run({"search", broken, "a"}).status, 1);

    auto missing = run({"search", (m_dir / "missing.json").string(), "a"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err, "");
    EXPECT_EQ(run({"query", write("latin1.json", "[\"caf\xE9\"]"), "$"}).status, 2);

    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"query"}, {"query", file}, {"query", file, "$", "extra"}, {"query", "--bogus", file, "$"},
             {"search", file}, {"search", "--keys"}})
        EXPECT_EQ(run(args).status, 64) << args.size();
}

TEST_F(CliFind, ReadsJsonLinesAndStandardInput)
{
    const std::string lines = "{\"level\": \"error\"}\n{\"level\": \"info\"}\n{\"level\": \"ERROR\"}\n";
    std::string file = write("log.jsonl", lines);
    EXPECT_EQ(run({"query", file, "$[?(@.level == 'error')]"}).out, "[0]\n");
    EXPECT_EQ(run({"search", file, "error"}).out, "[0].level\n[2].level\n");

    std::string unnamed = write("log.txt.json", lines);
    auto piped = zendrel::testing::runCli({"search", "--lines", "-", "error"}, m_dir, unnamed);
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.out, "[0].level\n[2].level\n");
    EXPECT_EQ(piped.err, "zendrel-cli: 2 matches\n");
    auto query = zendrel::testing::runCli({"query", "-", "$[0]"}, m_dir, write("doc.json", "[[1]]"));
    EXPECT_EQ(query.out, "[0]\n");
    // JSON Lines on standard input without --lines is a parse error.
    EXPECT_EQ(zendrel::testing::runCli({"query", "-", "$"}, m_dir, unnamed).status, 1);
}

} // namespace
