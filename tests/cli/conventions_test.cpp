// The command-line conventions every verb shares: help, version, wrong usage, error lines and
// the one list of exit statuses, checked on the real zendrel-cli.
#include "cli_runner.h"
#include "core/app_version.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using zendrel::kAppVersion;
using zendrel::testing::CliRun;
using zendrel::testing::runCli;
using zendrel::testing::ScratchFolder;
using zendrel::testing::slurpFile;

namespace {

std::string join(const std::vector<std::string>& args)
{
    std::string all;
    // Joins the arguments with single spaces so that failure messages show the command line.
    for (const std::string& a : args) all += (all.empty() ? "" : " ") + a;
    return all;
}

// The lines of a help section ("Verbs:", "Exit statuses:") up to the blank line that ends it.
std::vector<std::string> section(const std::string& text, const std::string& title)
{
    std::vector<std::string> lines;
    // The title must fill a whole line bounded by newlines, so a title on the text's first line is
    // not found; an absent title gives an empty list.
    std::size_t at = text.find("\n" + title + "\n");
    if (at == std::string::npos) return lines;
    // Skips the leading newline, the title and its own newline to reach the section's first line.
    at += title.size() + 2;
    // Stops at the blank line, where the character at the current position is itself a newline, or
    // at the end of the text.
    while (at < text.size() && text[at] != '\n') {
        std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The first word of every line of a section: the verb names, or the exit statuses.
std::vector<std::string> firstWords(const std::vector<std::string>& lines)
{
    std::vector<std::string> words;
    for (const std::string& line : lines) {
        // Takes the text from the first non-space character up to the next space, or to the line's
        // end.
        std::size_t start = line.find_first_not_of(' ');
        words.push_back(line.substr(start, line.find(' ', start) - start));
    }
    return words;
}

class CliConventions : public ::testing::Test {
protected:
    // Each test gets its own scratch folder, and the CLI runs inside it.
    CliRun run(std::vector<std::string> args) { return runCli(std::move(args), m_dir.path()); }

    ScratchFolder m_dir{"zendrel-cli-conventions-"};
};

} // namespace

TEST_F(CliConventions, HelpGoesToStandardOutputWithStatusZero)
{
    const std::string general = run({"--help"}).out;
    EXPECT_EQ(general.rfind("usage: zendrel-cli parse", 0), 0u) << general;
    for (const char* part : {"Verbs:\n", "Options:\n", "Exit statuses:\n", "--version", "- to read standard input"})
        EXPECT_NE(general.find(part), std::string::npos) << part;

    struct Case { std::vector<std::string> args; std::string sameAs; };
    // Every spelling of a help request must print the same text; verb help is compared across its
    // spellings, so no expected text is written out here.
    const Case cases[] = {
        {{"--help"}, general}, {{"-h"}, general}, {{"help"}, general}, {{"help", "help"}, general},
        {{"help", "parse"}, run({"parse", "--help"}).out}, {{"parse", "-h"}, run({"help", "parse"}).out},
        {{"parse", "x.json", "--help"}, run({"help", "parse"}).out},
        {{"help", "set"}, run({"set", "--help"}).out}, {{"set", "-h"}, run({"help", "set"}).out},
    };
    for (const Case& c : cases) {
        CliRun r = run(c.args);
        EXPECT_EQ(r.status, 0) << join(c.args);
        EXPECT_EQ(r.err, "") << join(c.args);
        EXPECT_EQ(r.out, c.sameAs) << join(c.args);
    }
}

TEST_F(CliConventions, AVerbsHelpHasItsUsageOptionsExitStatusesAndAnExample)
{
    // The verb list comes from the general help itself, so a newly listed verb is checked without
    // changes here; help is skipped because its help is the general text.
    for (std::string verb : firstWords(section(run({"--help"}).out, "Verbs:"))) {
        if (verb == "help") continue;
        std::string help = run({"help", verb}).out;
        EXPECT_EQ(help.rfind("usage: zendrel-cli " + verb, 0), 0u) << help;
        EXPECT_FALSE(section(help, "Options:").empty()) << verb;
        EXPECT_FALSE(section(help, "Exit statuses:").empty()) << verb;
        std::vector<std::string> example = section(help, "Example:");
        ASSERT_FALSE(example.empty()) << verb;
        EXPECT_NE(example.front().find("zendrel-cli " + verb), std::string::npos) << example.front();
    }
    std::string parse = run({"help", "parse"}).out;
    for (const char* option : {"--indent", "--stats", "--lines", "-h, --help"})
        EXPECT_NE(parse.find(option), std::string::npos) << option;
}

TEST_F(CliConventions, VersionIsTheApplicationVersion)
{
    CliRun r = run({"--version"});
    EXPECT_EQ(r.status, 0);
    // The version output is exact, including its single trailing newline.
    EXPECT_EQ(r.out, std::string("zendrel-cli ") + kAppVersion + "\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(CliConventions, WrongUsageGoesToStandardErrorWithStatus64)
{
    // The first line says what was wrong; the usage follows.
    struct Case { std::vector<std::string> args; std::string firstLine; };
    // "-odd.json" counts as an option here; the double-dash test below shows how such a name is
    // passed as a file.
    const Case cases[] = {
        {{}, "zendrel-cli: no verb given"},
        {{"frobnicate"}, "zendrel-cli: unknown verb frobnicate"},
        {{"--frobnicate"}, "zendrel-cli: unknown option --frobnicate"},
        {{"help", "frobnicate"}, "zendrel-cli: unknown verb frobnicate"},
        {{"help", "parse", "set"}, "zendrel-cli: help takes one VERB"},
        {{"parse"}, "zendrel-cli: parse reads one FILE"},
        {{"parse", "a.json", "b.json"}, "zendrel-cli: parse reads one FILE"},
        {{"parse", "--bogus", "x.json"}, "zendrel-cli: unknown option --bogus"},
        {{"parse", "-odd.json"}, "zendrel-cli: unknown option -odd.json"},
        {{"parse", "--indent=2", "x.json"}, "zendrel-cli: --indent takes no value"},
        {{"parse", "--indent", "--stats", "x.json"}, "zendrel-cli: --indent and --stats exclude each other"},
        {{"set", "d.json", "[\"a\"]"}, "zendrel-cli: set needs FILE and PATHKEY VALUE pairs"},
    };
    for (const Case& c : cases) {
        CliRun r = run(c.args);
        EXPECT_EQ(r.status, 64) << join(c.args);
        EXPECT_EQ(r.out, "") << join(c.args);
        // Only the text up to the first newline is compared; the usage must follow on a later
        // line.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.firstLine) << join(c.args);
        EXPECT_NE(r.err.find("\nusage: zendrel-cli "), std::string::npos) << r.err;
    }
}

TEST_F(CliConventions, OptionsEndAtDoubleDashAndNegativeNumbersAreValues)
{
    m_dir.write("-odd.json", "[1]");
    CliRun dashed = run({"parse", "--", "-odd.json"});
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_EQ(dashed.out, "[1]\n");

    // set's options end at FILE: a VALUE may look like a number below zero or like an option.
    std::string doc = m_dir.write("doc.json", R"({"n": 1, "s": "x"})");
    // After FILE every word is a path or a value, so "-5" is stored as a number and "--help" as a
    // string.
    CliRun set = run({"set", doc, R"(["n"])", "-5", R"(["s"])", "--help"});
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(slurpFile(doc), R"({"n": -5, "s": "--help"})");
}

TEST_F(CliConventions, EveryErrorIsOneLineStartingWithTheToolsName)
{
    std::string conflictFree = m_dir.write("doc.json", R"({"a": [1]})");
    // Each command must fail: a missing file, a trailing comma, a byte that is not valid UTF-8, a
    // directory in place of a file, and three set calls.
    const std::vector<std::string> failing[] = {
        {"parse", (m_dir.path() / "missing.json").string()},
        {"parse", m_dir.write("bad.json", "{\"a\":\n1,}")},
        {"parse", m_dir.write("latin1.json", "\"caf\xE9\"")},
        {"parse", m_dir.path().string()},
        {"set", conflictFree, R"(["a"])", "2"},
        {"set", conflictFree, R"(["a",0])", "1e999"},
        {"set", m_dir.write("log.jsonl", "{}\n"), R"([0])", "1"},
    };
    for (const auto& args : failing) {
        CliRun r = run(args);
        EXPECT_NE(r.status, 0) << join(args);
        EXPECT_EQ(r.out, "") << join(args);
        // "zendrel-cli: " is 13 characters, so a size above 14 requires at least one message
        // character plus the newline, and the only newline must be the last character.
        bool oneLine = r.err.rfind("zendrel-cli: ", 0) == 0 && r.err.size() > 14 && r.err.find('\n') == r.err.size() - 1;
        EXPECT_TRUE(oneLine) << join(args) << "\n" << r.err;
    }
}

TEST_F(CliConventions, ExitStatusesOfAllVerbsAreListedOnceInTheHelpAndTheReadme)
{
    std::string general = run({"--help"}).out;
    std::vector<std::string> listed = section(general, "Exit statuses:");
    std::vector<std::string> statuses = firstWords(listed);
    ASSERT_FALSE(statuses.empty());
    // The set drops duplicates, so equal sizes mean no status is listed twice.
    EXPECT_EQ(std::set<std::string>(statuses.begin(), statuses.end()).size(), statuses.size());
    for (std::string verb : firstWords(section(general, "Verbs:"))) {
        if (verb == "help") continue;
        // A verb may use a subset of the statuses, but every status it lists must appear in the
        // general list.
        for (const std::string& status : firstWords(section(run({"help", verb}).out, "Exit statuses:")))
            EXPECT_NE(std::find(statuses.begin(), statuses.end(), status), statuses.end())
                << verb << " exits with " << status << ", which the general help does not list";
    }

    // The README's zendrel-cli section has the same list as a table.
    std::string readme = slurpFile(std::filesystem::path(ZENDREL_SOURCE_DIR) / "README.md");
    // Each help line is split into its status (the first word) and its meaning (the text after the
    // first double space), then rebuilt as a Markdown row such as "| 64 | <meaning> |" that must
    // occur in the README verbatim.
    for (const std::string& line : listed) {
        std::size_t start = line.find_first_not_of(' ');
        std::size_t gap = line.find("  ", start);
        std::string status = line.substr(start, line.find(' ', start) - start);
        std::string meaning = line.substr(line.find_first_not_of(' ', gap));
        std::string row = "| " + status + " | " + meaning + " |";
        EXPECT_NE(readme.find(row), std::string::npos) << "README lacks the row " << row;
    }
}
