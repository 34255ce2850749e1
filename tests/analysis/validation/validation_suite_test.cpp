// The official JSON Schema test suite (draft 2020-12), every required file, the optional format
// files of the formats the validator asserts and the optional files on patterns and identifiers,
// run through the real engine: each schema read with the project's reader, compiled once, each
// instance validated by a ValidationRun.

#include "analysis/validation/schema_formats.h"
#include "analysis/validation/validation_run.h"
#include "core/read_document.h"
#include "core/text_forms.h"
#include "support/parse_json.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

using namespace zendrel;

namespace {

// ZENDREL_TESTDATA_DIR comes from the build. Every file name passed to SuiteFile is relative to
// this folder.
const std::filesystem::path kSuite = std::filesystem::path(ZENDREL_TESTDATA_DIR) / "json-schema-test-suite" / "draft2020-12";
// A group whose $schema is exactly this URI runs normally. Any other string value makes
// remoteMetaschema skip all of that group's tests.
constexpr std::string_view kStandardMetaschema = "https://json-schema.org/draft/2020-12/schema";

// Each test lands in exactly one counter. A format test checked as an assertion counts in
// asserted, not in passed, and only when it agrees.
struct Tally {
    int passed = 0;
    int asserted = 0; // format tests whose expectation is an annotation, checked as an assertion
    int skipped = 0;
    int failed = 0;
};

// The function-local static adds up the tallies of every parametrized file. It is read once by
// SuiteReport after all tests have run.
Tally& total()
{
    static Tally tally;
    return tally;
}

class SuiteReport : public ::testing::Environment {
public:
    // gtest tears global environments down after the last test, so this line prints the totals of
    // every suite file.
    void TearDown() override
    {
        const Tally& t = total();
        std::cout << "[suite] draft2020-12: " << t.passed << " passed, " << t.asserted
                  << " format annotation tests checked as assertions, " << t.skipped << " skipped (remote documents), "
                  << t.failed << " failed\n";
    }
};

// Initialising this constant registers the report during static initialisation, before the tests
// run. gtest takes ownership of the environment.
const auto* const kReport = ::testing::AddGlobalTestEnvironment(new SuiteReport);

// The file is read in binary mode so its bytes reach the reader unchanged. A file that cannot be
// opened yields an empty string, which is why the test checks existence first.
std::string slurp(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The node is written back to JSON text and parsed as a document of its own. That makes the schema
// or instance its root, rather than a member deep inside the suite file.
DocumentStore readOwnDocument(const DocumentStore& from, NodeId node)
{
    return zendrel::testing::parseJson(jsonText(from, node));
}

// A metaschema other than the standard one would decide the vocabularies; it is not bundled.
std::optional<std::string> remoteMetaschema(const DocumentStore& suite, NodeId schema)
{
    // A boolean schema, an object without $schema, a non-string $schema and the standard URI all
    // mean nothing is skipped.
    if (!suite.isPlainObject(schema)) return std::nullopt;
    auto declared = suite.member(schema, "$schema");
    if (!declared || suite.kind(*declared) != ValueKind::String || suite.string(*declared) == kStandardMetaschema)
        return std::nullopt;
    return std::string(suite.string(*declared));
}

std::string member(const DocumentStore& store, NodeId object, std::string_view key)
{
    auto m = store.member(object, key);
    // A missing or non-string member gives "", so a group or test without a description still gets
    // a name.
    return m && store.kind(*m) == ValueKind::String ? std::string(store.string(*m)) : std::string();
}

// The suite expects `format` to be an annotation only, unless asked for; here it asserts.
bool annotationOnlyFormatTest(const DocumentStore& suite, NodeId group, std::string_view description)
{
    // Only tests whose description carries this phrase qualify, and only when formatByName knows
    // the group's format. For those the validator asserts, so the test is expected invalid
    // whatever its "valid" flag says.
    if (description.find("only an annotation by default") == std::string_view::npos) return false;
    auto schema = suite.member(group, "schema");
    return schema && formatByName(member(suite, *schema, "format")).has_value();
}

class SuiteFile : public ::testing::TestWithParam<std::string> {};

TEST_P(SuiteFile, EveryTestAgrees)
{
    std::filesystem::path path = kSuite / GetParam();
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    ReadResult suiteRead = readDocument(path.filename().string(), slurp(path));
    ASSERT_TRUE(suiteRead.store) << path;
    const DocumentStore& suite = *suiteRead.store;
    Tally tally;
    std::vector<std::string> skips;
    for (std::size_t g = 0; g < suite.size(suite.root()); ++g) {
        NodeId group = suite.child(suite.root(), g);
        // Every group in the suite's format has schema and tests members, so both are dereferenced
        // directly.
        NodeId schemaNode = *suite.member(group, "schema");
        NodeId tests = *suite.member(group, "tests");
        std::string groupName = member(suite, group, "description");
        // The schema is compiled once per group and shared by every instance run against it.
        auto schema = ValidationSchema::fromStore(readOwnDocument(suite, schemaNode));
        auto metaschema = remoteMetaschema(suite, schemaNode);
        for (std::size_t t = 0; t < suite.size(tests); ++t) {
            NodeId test = suite.child(tests, t);
            std::string name = groupName + " / " + member(suite, test, "description");
            bool expected = suite.boolean(*suite.member(test, "valid"));
            // The metaschema skip comes before any run, so skipped tests never reach the engine.
            if (metaschema) {
                ++tally.skipped;
                skips.push_back(name + ": needs the remote metaschema " + *metaschema + " (its vocabularies)");
                continue;
            }
            DocumentStore instance = readOwnDocument(suite, *suite.member(test, "data"));
            ValidationRun run(1, schema, StableDocument(instance));
            ValidationRun::State state = run.start();
            // A run that fails on an unfetched remote reference is counted as skipped, not failed.
            // Any other failed run falls through and disagrees.
            if (state == ValidationRun::State::Failed && run.failure().find("remote schemas are not fetched") != std::string::npos) {
                ++tally.skipped;
                skips.push_back(name + ": needs a remote document (" + run.failure() + ")");
                continue;
            }
            bool asserted = annotationOnlyFormatTest(suite, group, member(suite, test, "description"));
            if (asserted) expected = false;
            // Agreement needs a successful run whose emptiness of diagnostics matches the
            // expectation. A result marked as overflowing must also carry at least one diagnostic:
            // an overflow with no diagnostics disagrees even when valid was expected.
            bool agrees = state == ValidationRun::State::Succeeded && run.result()->diagnostics().empty() == expected
                && (!run.result()->overflow() || !run.result()->diagnostics().empty());
            EXPECT_TRUE(agrees) << GetParam() << ": " << name << " expected " << (expected ? "valid" : "invalid")
                                << (state == ValidationRun::State::Failed ? ", run failed: " + run.failure() : "")
                                << (state == ValidationRun::State::Succeeded && !run.result()->diagnostics().empty()
                                        ? ", first problem: " + run.result()->diagnostics()[0].message
                                        : "");
            // The pre-increment picks the counter. A disagreement goes to failed whichever kind of
            // test it was.
            ++(agrees ? (asserted ? tally.asserted : tally.passed) : tally.failed);
        }
    }
    std::cout << "[suite] " << GetParam() << ": " << tally.passed << " passed";
    if (tally.asserted) std::cout << ", " << tally.asserted << " annotation tests asserted";
    if (tally.skipped) std::cout << ", " << tally.skipped << " skipped";
    if (tally.failed) std::cout << ", " << tally.failed << " FAILED";
    std::cout << "\n";
    for (const std::string& skip : skips) std::cout << "[suite]   skipped " << skip << "\n";
    total().passed += tally.passed;
    total().asserted += tally.asserted;
    total().skipped += tally.skipped;
    total().failed += tally.failed;
}

std::vector<std::string> suiteFiles()
{
    std::vector<std::string> files;
    std::error_code error;
    // The error_code overload keeps a missing directory from throwing. It yields no files, which
    // SuiteFiles.AreThere then reports.
    for (const auto& entry : std::filesystem::directory_iterator(kSuite, error))
        if (entry.path().extension() == ".json") files.push_back(entry.path().filename().string());
    // The optional format files of the asserted formats (and of an unknown one, which passes).
    for (const auto& entry : std::filesystem::directory_iterator(kSuite / "optional" / "format", error)) {
        std::string stem = entry.path().stem().string();
        // Only format files the validator asserts are added, plus "unknown" and
        // "ecmascript-regex".
        if (formatByName(stem) || stem == "unknown" || stem == "ecmascript-regex")
            files.push_back("optional/format/" + entry.path().filename().string());
    }
    // The optional files on what the validator claims: ECMA-262 patterns, big numbers, identifiers.
    for (const char* extra : {"ecmascript-regex.json", "non-bmp-regex.json", "bignum.json", "float-overflow.json",
                              "anchor.json", "dynamicRef.json", "id.json", "no-schema.json",
                              "refOfUnknownKeyword.json", "unknownKeyword.json"})
        files.push_back(std::string("optional/") + extra);
    // directory_iterator has no defined order, so sorting keeps the parameter list, and so the
    // test names, the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

std::string testName(const ::testing::TestParamInfo<std::string>& info)
{
    std::string name;
    // gtest parameter names allow only letters, digits and underscores.
    // "optional/format/date.json" becomes "optional_format_date_json".
    for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Draft2020, SuiteFile, ::testing::ValuesIn(suiteFiles()), testName);

TEST(SuiteFiles, AreThere)
{
    // If the suite directory were missing, the parametrized suite would simply have no tests and
    // pass. This count catches that case.
    EXPECT_GE(suiteFiles().size(), 60u) << kSuite;
}

} // namespace
