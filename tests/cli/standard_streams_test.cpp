// zendrel-cli on real pipes: "-" reads standard input, a reader that closes early ends the run
// quietly, and an output that cannot be written is reported.
#include "cli_runner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using zendrel::testing::CliRun;
using zendrel::testing::PipeOptions;
using zendrel::testing::runCli;
using zendrel::testing::runCliPiped;
using zendrel::testing::runPiped;
using zendrel::testing::ScratchFolder;
using zendrel::testing::slurpFile;

namespace {

// A compact JSON array of records that parse prints back unchanged: about `bytes` long.
std::string compactRecords(std::size_t bytes)
{
    // Appends records, each ending in a comma, until the text is at least `bytes` long, so it
    // overshoots by less than one record. Needs bytes > 1 so that the last character replaced
    // below is a record's comma and not the "[".
    std::string text = "[";
    for (int i = 0; text.size() < bytes; ++i)
        text += "{\"id\":" + std::to_string(i) + ",\"name\":\"r\xC3\xA9" "cord " + std::to_string(i)
                + "\",\"tags\":[true,null,1.5]},";
    text.back() = ']';
    return text;
}

} // namespace

TEST(CliStandardInput, DashReadsJsonOrWithLinesJsonLines)
{
    // A temporary folder whose name starts with the given prefix.
    ScratchFolder dir("zendrel-cli-dash-");
    // Each item must have an "id". Used by the two validate cases.
    std::string schema = dir.write("ids.schema.json", "{\"items\": {\"required\": [\"id\"]}}");
    struct Case { std::vector<std::string> args; std::string input; int status; std::string out; std::string err; };
    // Each expectation is exact. parse prints compact text with "1" before "b" and 2.50 as 2.5.
    // Empty input is "[]" with --lines but a parse error without it. table output ends with no
    // final line break. flat reports its row count on stderr even when it succeeds.
    const Case cases[] = {
        {{"parse", "-"}, "{\"b\": [1, 2.50], \"1\": null}", 0, "{\"1\":null,\"b\":[1,2.5]}\n", ""},
        {{"parse", "--indent", "-"}, "[1]", 0, "[\n  1\n]\n", ""},
        {{"parse", "--lines", "-"}, "{\"a\":1}\r\n\n[2]\n", 0, "[{\"a\":1},[2]]\n", ""},
        {{"parse", "--lines", "-"}, "", 0, "[]\n", ""},
        // Without --lines there is no name to fall back by: two lines are one bad JSON text.
        {{"parse", "-"}, "{\"a\":1}\n{\"a\":2}\n", 1, "",
         "zendrel-cli: standard input: Parse error at line 2, column 1: EndOfFileExpected\n"},
        {{"parse", "-"}, "", 1, "", "zendrel-cli: standard input: Parse error at line 1, column 1: ValueExpected\n"},
        {{"parse", "--lines", "-"}, "{}\n{\"a\":\n", 1, "",
         "zendrel-cli: standard input: Parse error at line 2, column 6: ValueExpected\n"},
        {{"parse", "-"}, "\"caf\xE9\"", 2, "", "zendrel-cli: standard input: input is not valid UTF-8\n"},
        // Every verb that reads a document reads it the same way.
        {{"table", "-", "[\"rows\"]", "--format", "tsv"}, "{\"rows\":[{\"a\":1},{\"b\":2}]}", 0, "a\tb\n1\t\n\t2", ""},
        {{"table", "--lines", "-", "[]", "--format", "csv"}, "{\"a\":1}\n{\"a\":2}\n", 0, "\xEF\xBB\xBF" "a\r\n1\r\n2", ""},
        {{"flat", "-", "--format", "tsv"}, "{\"rows\":[{\"a\":1},{\"a\":2}]}", 0, "a\n1\n2",
         "zendrel-cli: rows[] \u2014 2 rows\n"},
        {{"infer", "-", "[]", "--ts"}, "[1]", 0, "export type Root = number[];\n", ""},
        {{"infer", "--lines", "-", "[]", "--ts"}, "1\n2\n", 0, "export type Root = number[];\n", ""},
        {{"validate", "-", schema}, "[{\"id\":1},{}]", 1,
         "[1]\trequired\t#/items/required\tInstance does not have required property \"id\".\n", ""},
        {{"validate", "--lines", "-", schema}, "{\"id\":1}\n", 0, "", ""},
    };
    for (const Case& c : cases) {
        // The second PipeOptions member is left empty here; the early-close test sets it to 100.
        CliRun r = runCliPiped(c.args, {c.input, {}});
        EXPECT_EQ(r.status, c.status) << c.input;
        EXPECT_EQ(r.out, c.out) << c.input;
        EXPECT_EQ(r.err, c.err) << c.input;
    }
}

TEST(CliStandardInput, ReadsALargePipeToItsEnd)
{
    // Larger than the first blocks the reader doubles through, so the pieces are joined.
    std::string text = compactRecords(24 << 20);
    // 24 << 20 is 25,165,824 bytes of input, all of which must come back unchanged plus one "\n".
    CliRun r = runCliPiped({"parse", "-"}, {text, {}});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Comparing with == inside EXPECT_TRUE means a failure prints only the size, not two 24 MiB
    // strings.
    EXPECT_TRUE(r.out == text + "\n") << "output of " << r.out.size() << " bytes differs from the input";

    CliRun stats = runCliPiped({"parse", "--stats", "-"}, {text, {}});
    // The trailing space ends the number, so a longer size that starts with the same digits cannot
    // match.
    EXPECT_NE(stats.out.find("size_bytes=" + std::to_string(text.size()) + " "), std::string::npos) << stats.out;
}

TEST(CliStandardInput, ReadsARedirectedFileAsJsonWhateverItsName)
{
    ScratchFolder dir("zendrel-cli-stdin-");
    // A ".log" name that the command falls back to reading as JSON Lines.
    std::string log = dir.write("app.log", "{\"a\":1}\n{\"a\":2}\n");
    // By name the log falls back to JSON Lines; through "-" it is JSON unless --lines.
    EXPECT_EQ(runCli({"parse", log}, dir.path()).out, "[{\"a\":1},{\"a\":2}]\n");
    // runCli's third argument names a file that is redirected into standard input.
    EXPECT_EQ(runCli({"parse", "-"}, dir.path(), log).status, 1);
    EXPECT_EQ(runCli({"parse", "--lines", "-"}, dir.path(), log).out, "[{\"a\":1},{\"a\":2}]\n");
    // -- ends the options; "-" after it is still standard input.
    EXPECT_EQ(runCli({"parse", "--lines", "--", "-"}, dir.path(), log).out, "[{\"a\":1},{\"a\":2}]\n");
    // --lines also reads a named file as JSON Lines.
    EXPECT_EQ(runCli({"parse", "--lines", dir.write("two.json", "1\n2\n")}, dir.path()).out, "[1,2]\n");
}

TEST(CliStandardInput, ASchemaComesFromStandardInputButNotWithTheDocument)
{
    ScratchFolder dir("zendrel-cli-schema-");
    std::string document = dir.write("doc.json", "[{\"id\":\"x\"}]");
    // The schema arrives through the pipe. The document's "x" is not an integer, so validation
    // fails with exit 1.
    CliRun r = runCliPiped({"validate", document, "-"}, {"{\"items\":{\"properties\":{\"id\":{\"type\":\"integer\"}}}}", {}});
    EXPECT_EQ(r.status, 1) << r.err;
    // Only the first tab-separated field, the instance path, is compared.
    EXPECT_EQ(r.out.substr(0, r.out.find('\t')), "[0].id");

    CliRun bad = runCliPiped({"validate", document, "-"}, {"{", {}});
    EXPECT_EQ(bad.status, 1);
    // Schema parse errors say "Line N, column M" rather than "Parse error at line". Column 2 is
    // just past the lone "{".
    EXPECT_EQ(bad.err, "zendrel-cli: standard input: Line 1, column 2: CloseBraceExpected\n");

    CliRun both = runCliPiped({"validate", "-", "-"}, {"{}", {}});
    EXPECT_EQ(both.status, 64);
    // Only the first line of stderr is compared, because the usage text follows it.
    EXPECT_EQ(both.err.substr(0, both.err.find('\n')),
              "zendrel-cli: FILE and SCHEMA cannot both be - (standard input is read once)");
}

TEST(CliStandardInput, SetRefusesDashSinceItWritesInPlace)
{
    // set would write its result back to FILE, which "-" cannot be, so it exits 64 with no output.
    CliRun r = runCliPiped({"set", "-", "[\"a\"]", "2"}, {"{\"a\":1}", {}});
    EXPECT_EQ(r.status, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "zendrel-cli: set writes FILE in place, so FILE cannot be - (standard input)");
}

TEST(CliOutput, AReaderThatClosesEarlyEndsTheRunQuietly)
{
    ScratchFolder dir("zendrel-cli-pipe-");
    // 8 << 20 bytes is far more output than the 100 bytes the reader takes before it closes.
    std::string text = compactRecords(8 << 20);
    std::string file = dir.write("big.json", text);
    struct Case { std::vector<std::string> args; std::string input; };
    // Only the "-" case feeds the text through standard input; the others read the file.
    const Case cases[] = {
        {{"parse", file}, ""},
        {{"parse", "--indent", file}, ""},
        {{"parse", "-"}, text},
        {{"table", file, "[]", "--format", "csv"}, ""},
    };
    for (const Case& c : cases) {
        // By default, writing to a closed pipe kills a process with SIGPIPE. No signal, status 0
        // and empty stderr show that the run ends normally instead.
        CliRun r = runCliPiped(c.args, {c.input, 100});
        EXPECT_EQ(r.signal, 0) << c.args[1];
        EXPECT_EQ(r.status, 0) << c.args[1];
        EXPECT_EQ(r.err, "") << c.args[1];
        EXPECT_GE(r.out.size(), 100u);
    }
}

#ifndef _WIN32 // Windows has no device that is always full
TEST(CliOutput, AnOutputThatCannotBeWrittenIsAnError)
{
    ScratchFolder dir("zendrel-cli-full-");
    std::string file = dir.write("doc.json", "[1,2,3]");
    // The shell redirects stdout to /dev/full, where every write fails, and exec makes the CLI's
    // exit status the shell's. $0 is the binary and $1 the file.
    CliRun r = runPiped("/bin/sh", {"-c", "exec \"$0\" parse \"$1\" > /dev/full", ZENDREL_CLI_PATH, file}, {});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "zendrel-cli: cannot write the output: No space left on device (os error 28)\n");
}
#endif
