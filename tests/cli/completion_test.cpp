// The bash completion script, run in a real bash against the real zendrel-cli.
#include "cli_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using zendrel::testing::CliRun;
using zendrel::testing::runPiped;
using zendrel::testing::ScratchFolder;

namespace {

// What the completion offers for the command line `words` (the last one being completed),
// typed in `folder`.
std::set<std::string> complete(const std::vector<std::string>& words, const std::filesystem::path& folder)
{
    // The completion script is read from the source tree, not from an installed copy.
    std::string script = std::string(ZENDREL_SOURCE_DIR) + "/cli/zendrel-cli.bash";
    // In bash -c the first argument after the script text becomes $0, so $0 is the script, $1 the
    // folder and $2 the CLI path, which becomes COMP_WORDS[0]; the words follow from $3. Example:
    // {"parse", "--i"} gives COMP_WORDS=("$2" "${3}" "${4}") with COMP_CWORD=2. Passing the words
    // as arguments keeps them out of the script text, so they need no quoting.
    std::string line = "source \"$0\" && cd \"$1\" && COMP_WORDS=(\"$2\"";
    for (std::size_t i = 0; i < words.size(); ++i) line += " \"${" + std::to_string(i + 3) + "}\"";
    // COMP_CWORD equals words.size() because index 0 holds the program, which makes it point at
    // the last word.
    line += ") && COMP_CWORD=" + std::to_string(words.size()) + " && _zendrel_cli && printf '%s\\n' \"${COMPREPLY[@]}\"";
    // --norc and --noprofile keep the user's startup files from changing what the completion sees.
    std::vector<std::string> args{"--norc", "--noprofile", "-c", line, script, folder.string(), ZENDREL_CLI_PATH};
    args.insert(args.end(), words.begin(), words.end());
    CliRun r = runPiped("/bin/bash", args, {});
    EXPECT_EQ(r.status, 0) << r.err;
    std::set<std::string> offered;
    std::istringstream lines(r.out);
    // Empty lines are dropped, so offering nothing gives an empty set; the set also ignores order
    // and duplicates.
    for (std::string word; std::getline(lines, word);)
        if (!word.empty()) offered.insert(word);
    return offered;
}

bool allStartWith(const std::set<std::string>& words, const std::string& prefix)
{
    // rfind(prefix, 0) == 0 is a starts-with test; an empty set passes.
    return std::all_of(words.begin(), words.end(), [&](const std::string& w) { return w.rfind(prefix, 0) == 0; });
}

} // namespace

TEST(CliCompletion, CompletesVerbsOptionsAndFileNames)
{
    ScratchFolder dir("zendrel-cli-completion-");
    dir.write("doc.json", "{}");
    dir.write("data.jsonl", "{}");
    dir.write("other.txt", "");
    // A directory must be offered next to the file names, as the "d" case below expects.
    std::filesystem::create_directory(dir.path() / "dumps");

    std::set<std::string> verbs = complete({""}, dir.path());
    for (const char* word : {"parse", "set", "help", "--help", "--version"}) EXPECT_TRUE(verbs.count(word)) << word;

    std::set<std::string> p = complete({"p"}, dir.path());
    EXPECT_TRUE(p.count("parse"));
    EXPECT_TRUE(allStartWith(p, "p"));

    EXPECT_EQ(complete({"parse", "--i"}, dir.path()), std::set<std::string>{"--indent"});
    std::set<std::string> options = complete({"parse", "-"}, dir.path());
    for (const char* option : {"--indent", "--stats", "--lines", "--help", "-h"})
        EXPECT_TRUE(options.count(option)) << option;

    std::set<std::string> help = complete({"help", "s"}, dir.path());
    EXPECT_TRUE(help.count("set"));
    EXPECT_TRUE(allStartWith(help, "s"));

    // --indent takes no value, so the next word completes to file names, including the "dumps"
    // directory.
    EXPECT_EQ(complete({"parse", "--indent", "d"}, dir.path()),
              (std::set<std::string>{"doc.json", "data.jsonl", "dumps"}));
    EXPECT_EQ(complete({"set", "o"}, dir.path()), std::set<std::string>{"other.txt"});

    // An option's value: its choices, or file names for an OUT.
    EXPECT_EQ(complete({"table", "doc.json", "[]", "--format", ""}, dir.path()),
              (std::set<std::string>{"tsv", "csv", "md", "xlsx"}));
    // A prefix narrows an option's choices just as it narrows file names for --output.
    EXPECT_EQ(complete({"flat", "doc.json", "--format", "c"}, dir.path()), std::set<std::string>{"csv"});
    EXPECT_EQ(complete({"flat", "doc.json", "--output", "o"}, dir.path()), std::set<std::string>{"other.txt"});
}
