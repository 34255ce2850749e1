// Tests of the file names suggested for exports.
#include "analysis/export/export_name.h"

#include <gtest/gtest.h>

namespace zendrel {
namespace {

// Builds a path made only of key segments, one for each string, in order.
Path keys(std::initializer_list<const char*> segments)
{
    Path path;
    for (const char* s : segments) path.push_back(PathSegment::ofKey(s));
    return path;
}

// Each expected name is the document name without its last extension, sanitised, then the last
// path segment if it sanitises to something, then the extension. For example, "my:file.tar.json"
// with last key "a/b" gives "my-file.tar" + "a-b", so "my-file.tar.a-b.json". An index segment 3
// gives "3". A segment "****" sanitises to nothing and is left out. An empty stem becomes
// "export". The lone surrogate becomes U+FFFD.
TEST(ExportName, NamesFromTheDocumentAndTheLastSegment)
{
    struct Case { std::string file; Path path; const char* extension; std::string name; };
    const Case cases[] = {
        {"data.json", keys({"rows"}), "csv", "data.rows.csv"},
        {"data.json", {}, "xlsx", "data.xlsx"},
        {"data.json", {PathSegment::ofKey("rows"), PathSegment::ofIndex(3)}, "md", "data.3.md"},
        {"data.json", keys({"****"}), "csv", "data.csv"},
        {"my:file.tar.json", keys({"x", "a/b"}), "json", "my-file.tar.a-b.json"},
        {".json", keys({"rows"}), "csv", "export.rows.csv"},
        {"noext", {}, "csv", "noext.csv"},
        {"a--b<>|c.json", keys({"-x\x01y-"}), "md", "a-b-c.x-y.md"},
        {"\x7F.json", {}, "csv", "export.csv"},
        {"log.jsonl", keys({"caf\xC3\xA9 \xED\xA0\x80"}), "csv", "log.caf\xC3\xA9 \xEF\xBF\xBD.csv"},
    };
    for (const Case& c : cases) EXPECT_EQ(exportName(c.file, c.path, c.extension), c.name) << c.file;
}

TEST(ExportName, SegmentsAreCutTo60UnitsNeverInsideAPair)
{
    std::string seventy(70, 'k');
    // 70 single-unit characters are cut to the first 60.
    EXPECT_EQ(exportName("data.json", keys({seventy.c_str()}), "csv"), "data." + std::string(60, 'k') + ".csv");

    // 59 units, then an astral character: the cut ends one unit earlier, before it.
    std::string astral = std::string(59, 'k') + "\xF0\x9F\x98\x80" + "tail";
    EXPECT_EQ(exportName("data.json", keys({astral.c_str()}), "csv"), "data." + std::string(59, 'k') + ".csv");
    // 58 units plus a 2-unit pair makes exactly 60, so the whole pair is kept. That is 58 + 4
    // bytes, which is why substr keeps 62.
    std::string fits = std::string(58, 'k') + "\xF0\x9F\x98\x80" + "tail";
    EXPECT_EQ(exportName("data.json", keys({fits.c_str()}), "csv"), "data." + fits.substr(0, 62) + ".csv");
}

TEST(ExportName, Sanitising)
{
    // Each character that is not allowed, and a tab, becomes a dash. Runs of dashes collapse to
    // one, and leading and trailing dashes go. Spaces, quotes, ampersands and parentheses stay.
    EXPECT_EQ(sanitiseFileName("a\\b/c:d*e?f\"g<h>i|j"), "a-b-c-d-e-f-g-h-i-j");
    EXPECT_EQ(sanitiseFileName("--a---b--"), "a-b");
    EXPECT_EQ(sanitiseFileName("tab\there"), "tab-here");
    EXPECT_EQ(sanitiseFileName("***"), "");
    EXPECT_EQ(sanitiseFileName("keep 'this' & (that)"), "keep 'this' & (that)");
}

} // namespace
} // namespace zendrel
