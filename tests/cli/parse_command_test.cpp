#include "cli_folder.h"
#include "support/os_messages.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <cstdio>

namespace fs = std::filesystem;
using zendrel::testing::runCli;

namespace {

using CliParse = zendrel::testing::CliFolderTest;

} // namespace

TEST_F(CliParse, PrintsCompactAndIndentedJsonText)
{
    std::string file = write("doc.json", "{ \"b\" : [1.50, true, null],\r\n \"1\": \"\\u00e9\\ud800\", \"a\": {} }");
    auto compact = run({"parse", file});
    EXPECT_EQ(compact.status, 0);
    EXPECT_EQ(compact.out, "{\"1\":\"\xC3\xA9\\ud800\",\"b\":[1.5,true,null],\"a\":{}}\n");
    EXPECT_EQ(compact.err, "");

    auto indented = run({"parse", "--indent", file});
    EXPECT_EQ(indented.status, 0);
    EXPECT_EQ(indented.out, "{\n  \"1\": \"\xC3\xA9\\ud800\",\n  \"b\": [\n    1.5,\n    true,\n    null\n  ],\n  \"a\": {}\n}\n");
}

TEST_F(CliParse, ReadsJsonLinesByNameAndAsFallback)
{
    EXPECT_EQ(run({"parse", write("log.ndjson", "{\"a\":1}\n\n[2]\n")}).out, "[{\"a\":1},[2]]\n");
    EXPECT_EQ(run({"parse", write("app.log", "{\"a\":1}\n{\"a\":2}\n")}).out, "[{\"a\":1},{\"a\":2}]\n");
    EXPECT_EQ(run({"parse", write("plain.log", "{\"a\":1}")}).out, "{\"a\":1}\n");
}

TEST_F(CliParse, StatsPrintOneLineOfFigures)
{
    std::string file = write("doc.json", "[1,2,{\"a\":\"x\"}]");
    auto stats = run({"parse", "--stats", file});
    EXPECT_EQ(stats.status, 0);
    double readMs = -1, parseMs = -1;
    unsigned long long peak = 0;
    int consumed = 0;
    int fields = std::sscanf(stats.out.c_str(), "size_bytes=15 values=5 read_ms=%lf parse_ms=%lf peak_rss_bytes=%llu\n%n",
                             &readMs, &parseMs, &peak, &consumed);
    EXPECT_EQ(fields, 3) << stats.out;
    EXPECT_EQ(std::size_t(consumed), stats.out.size()) << stats.out;
    EXPECT_EQ(stats.out.back(), '\n');
    EXPECT_GE(readMs, 0);
    EXPECT_GE(parseMs, 0);
    EXPECT_GT(peak, 0u);
}

TEST_F(CliParse, FailuresHaveTheirMessagesAndExitStatuses)
{
    struct Case { std::vector<std::string> args; int status; std::string err; };
    const Case cases[] = {
        {{"parse", write("bad.json", "{\"a\":1,}")}, 1, "Parse error at line 1, column 8: PropertyNameExpected\n"},
        {{"parse", write("bad.jsonl", "{}\n\n{\"a\":")}, 1, "Parse error at line 3, column 6: ValueExpected\n"},
        {{"parse", write("latin1.json", "\"caf\xE9\"")}, 2, "file is not valid UTF-8\n"},
        {{"parse", (m_dir / "missing.json").string()}, 2, zendrel::testing::noSuchFileMessage() + "\n"},
    };
    for (const Case& c : cases) {
        auto r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_EQ(r.err, "zendrel-cli: " + c.args.back() + ": " + c.err) << c.args.back();
        EXPECT_EQ(r.out, "") << c.args.back();
    }
}

TEST_F(CliParse, WrongUsagePrintsTheUsage)
{
    for (auto args : std::vector<std::vector<std::string>>{{}, {"parse"}, {"parse", "--bogus", "x.json"}, {"frobnicate"},
                                                          {"parse", "--indent", "--stats", "x.json"}}) {
        auto r = run(args);
        EXPECT_EQ(r.status, 64);
        EXPECT_NE(r.err.find("usage: zendrel-cli"), std::string::npos);
    }
}

#ifndef _WIN32 // FIFOs and /dev/zero; the Windows devices are tested with the file commands
// Neither command waits for a writer on a FIFO or reads an endless device.
TEST_F(CliParse, FilesThatAreNotRegularAreRefusedAtOnce)
{
    fs::path fifo = m_dir / "pipe.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& path : {fifo.string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        zendrel::testing::CliRun parse = run({"parse", path});
        EXPECT_EQ(parse.status, 2);
        EXPECT_EQ(parse.err, "zendrel-cli: " + path + ": not a regular file\n");
        zendrel::testing::CliRun set = run({"set", path, "[0]", "1"});
        EXPECT_EQ(set.status, 2);
        EXPECT_EQ(set.err, "zendrel-cli: " + path + ": not a regular file\n");
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
}
#endif
