// A validation run on a worker thread and Explain's facts walk in event-loop slices, both going
// while the tab is edited, undone, redone and saved to a real file: each must answer for the
// document as it was when it started, and the tab may close under them.
#include "edit_fixture.h"

#include "ai/facts_inventory.h"
#include "analysis/validation/validation_run.h"
#include "core/path.h"
#include "core/text_forms.h"

#include <QTimer>

#include <thread>

namespace zendrel::test {
namespace {

const char* kSchema = R"({"properties": {"rows": {"items": {"required": ["id"], "properties": {
    "price": {"type": "number", "maximum": 100},
    "name": {"type": "string", "maxLength": 12},
    "ok": {"type": "boolean"}}}}}})";

std::string rowsDocument(int rows)
{
    std::string json = "{\n  \"rows\": [\n";
    for (int i = 0; i < rows; ++i)
        json += std::string(i ? ",\n" : "") + "    {\"id\": " + std::to_string(i) + ", \"price\": " + std::to_string(i % 90)
            + ".5, \"name\": \"row " + std::to_string(i % 1000) + "\", \"ok\": true, \"tags\": [\"a\", \"b\"]}";
    return json + "\n  ]\n}\n";
}

Path rowField(int row, const char* field)
{
    return {PathSegment::ofKey("rows"), PathSegment::ofIndex(std::uint64_t(row)), PathSegment::ofKey(field)};
}

std::string currentText(const DocumentTab& tab)
{
    return jsonText(*tab.store, tab.store->root());
}

DocumentStore storeOf(const std::string& text)
{
    ReadResult read = readDocument("t.json", std::string_view(text));
    EXPECT_TRUE(read.store.has_value());
    return read.store ? std::move(*read.store) : DocumentStore();
}

// What a run's answer must be: the problems and facts of the document given as text.
struct Expected {
    std::vector<std::string> problems;
    std::string facts;
};

std::vector<std::string> problemsOf(const ValidationResult& result)
{
    std::vector<std::string> lines;
    for (const Diagnostic& d : result.diagnostics())
        lines.push_back(pathKey(d.instancePath) + " " + d.keyword + " " + d.schemaPath + " " + d.message);
    return lines;
}

Expected expectedFor(const std::string& text, const std::shared_ptr<const ValidationSchema>& schema)
{
    DocumentStore store = storeOf(text);
    ValidationRun run(1, schema, StableDocument(store));
    EXPECT_EQ(run.start(), ValidationRun::State::Succeeded);
    return {problemsOf(*run.result()), ai::factsText(ai::factsOf(store, store.root()))};
}

// One validation run on its own thread and one facts walk, over the document as it is now.
struct BackgroundRuns {
    BackgroundRuns(const DocumentTab& tab, std::shared_ptr<const ValidationSchema> schema, std::uint64_t number)
        : textAtStart(currentText(tab))
        , validation(number, std::move(schema), StableDocument(*tab.store))
        , facts(StableDocument(*tab.store))
        , worker([this] { validation.start(); })
    {
    }
    ~BackgroundRuns() { finish(); }
    void finish()
    {
        if (worker.joinable())
            worker.join();
        while (!facts.advance()) {
        }
    }

    std::string textAtStart;
    ValidationRun validation;
    ai::FactsRun facts;
    std::thread worker;
};

void expectAnswersFor(BackgroundRuns& runs, const std::shared_ptr<const ValidationSchema>& schema)
{
    runs.finish();
    Expected expected = expectedFor(runs.textAtStart, schema);
    ASSERT_EQ(runs.validation.state(), ValidationRun::State::Succeeded) << runs.validation.failure();
    EXPECT_EQ(problemsOf(*runs.validation.result()), expected.problems);
    EXPECT_EQ(ai::factsText(runs.facts.result()), expected.facts);
}

TEST(BackgroundRuns, ValidationAndFactsAnswerForTheDocumentTheyStartedOnWhileItIsEditedUndoneAndSaved)
{
    SaveFixture f;
    DocumentTab& tab = f.open("data.json", rowsDocument(60000));
    auto schema = ValidationSchema::fromText(kSchema).value();
    const std::string asRead = currentText(tab);

    auto first = std::make_unique<BackgroundRuns>(tab, schema, 1);
    // The facts walk goes on in slices between event-loop turns, as the Explain dialog runs it.
    ai::FactsRun* stepping = &first->facts;
    QTimer slices;
    QObject::connect(&slices, &QTimer::timeout, [&] { stepping->step(RunClock::now() + std::chrono::milliseconds(1)); });
    slices.start(0);

    f.edit(tab, rowField(3, "price"), "\"free\"");
    const ValidationRun::State atFirstEdit = first->validation.state();
    f.edit(tab, rowField(5, "name"), "a name much too long for the schema");
    f.edit(tab, rowField(7, "ok"), "null");
    f.edit(tab, rowField(11, "price"), "12345678901234567890");
    first->facts.advance();
    ASSERT_TRUE(tab.journal->undo());
    ASSERT_TRUE(tab.journal->redo());
    ASSERT_TRUE(tab.journal->undo());

    // A save in flight, with an edit made while its worker splices, and a second pair of runs
    // started on the document as it is then.
    const std::string atSave = currentText(tab);
    f.controller.save();
    f.edit(tab, rowField(13, "price"), "1000");
    auto second = std::make_unique<BackgroundRuns>(tab, schema, 2);
    stepping = &second->facts;
    ASSERT_TRUE(f.waitForSave());
    EXPECT_EQ(f.toasts, QStringList{"info: Saved"});
    f.edit(tab, rowField(3, "price"), "3");
    ASSERT_TRUE(tab.journal->undo());
    f.edit(tab, rowField(17, "name"), "\"true\"");
    slices.stop();

    EXPECT_NE(atFirstEdit, ValidationRun::State::Succeeded) << "the first edit came while the run was going";
    expectAnswersFor(*first, schema);
    expectAnswersFor(*second, schema);
    EXPECT_NE(first->textAtStart, second->textAtStart);
    EXPECT_EQ(first->textAtStart, asRead);

    // The file holds what the save took; the store holds every edit, written back into its
    // values now that no run reads them.
    const std::string onDisk = readBytes(f.path("data.json"));
    DocumentStore saved = storeOf(onDisk);
    EXPECT_EQ(jsonText(saved, saved.root()), atSave) << "the saved file, read again";
    first.reset();
    second.reset();
    const std::string edited = currentText(tab);
    f.edit(tab, rowField(19, "id"), "-19");
    ASSERT_TRUE(tab.journal->undo());
    EXPECT_EQ(currentText(tab), edited);
    EXPECT_NE(edited, atSave);
}

TEST(BackgroundRuns, AValidationRunFinishesOnItsDocumentAfterTheTabClosed)
{
    SaveFixture f;
    DocumentTab& tab = f.open("data.json", rowsDocument(20000));
    auto schema = ValidationSchema::fromText(kSchema).value();
    f.edit(tab, rowField(1, "price"), "500");
    auto runs = std::make_unique<BackgroundRuns>(tab, schema, 1);
    f.edit(tab, rowField(2, "price"), "600");

    f.close(tab); // store and journal are gone

    expectAnswersFor(*runs, schema);
    ASSERT_EQ(runs->validation.result()->diagnostics().size(), 1u);
    EXPECT_EQ(displayPath(runs->validation.result()->diagnostics()[0].instancePath), "rows[1].price");
}

} // namespace
} // namespace zendrel::test
