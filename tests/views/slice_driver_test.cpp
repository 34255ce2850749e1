// The slice driver with real runs on real documents: slices of the given length with the event
// loop turning between them, every kind of run to its end, and no call back once cancelled,
// destroyed, or once the owner of the run's document is gone.
#include "views/slice_driver.h"

#include "ai/facts_inventory.h"
#include "find/query_run.h"
#include "find/text_search.h"
#include "support/parse_json.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace zendrel {
namespace {

using namespace std::chrono_literals;

// Records of `rows` objects: about 4 values each.
std::string recordsJson(int rows)
{
    // Builds a one-line JSON array, e.g. rows = 2 gives
    // [{"id":0,"name":"n0","tags":["a"]},{"id":1,"name":"n1","tags":["a"]}]; the comma goes before
    // every record but the first.
    std::string json = "[";
    for (int i = 0; i < rows; ++i)
        json += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i) + R"(,"name":"n)" + std::to_string(i)
            + R"(","tags":["a"]})";
    return json + "]";
}

// What a watched run went through.
struct Log {
    // One entry per call to step, so the test can check each slice's length against its deadline
    // and that the event loop turned between slices.
    struct Step {
        RunClock::time_point start, end, deadline;
        int turns; // turns of the event loop seen before the step began
    };
    std::vector<Step> steps;
    // turns is raised by TurnCounter, the two call counts by countingHandlers, and destroyed by
    // Watched's destructor; each Log is declared before the driver and counter that write to it,
    // so it outlives them.
    int turns = 0;
    int progressCalls = 0;
    int finishedCalls = 0;
    bool destroyed = false;
};

// A real run, watched: when each step began and ended, and when the run is destroyed.
class Watched final : public ResumableRun {
public:
    Watched(std::unique_ptr<ResumableRun> run, Log& log) : m_run(std::move(run)), m_log(log) {}
    ~Watched() override { m_log.destroyed = true; }
    bool step(RunClock::time_point deadline) override
    {
        // Start time and turn count are taken before the inner step, so a step's turns are the
        // turns seen before it began.
        const auto start = RunClock::now();
        const int turns = m_log.turns;
        const bool done = m_run->step(deadline);
        m_log.steps.push_back({start, RunClock::now(), deadline, turns});
        return done;
    }
    // done and progress go straight to the wrapped run, so the driver sees the real run's state
    // through the wrapper.
    bool done() const override { return m_run->done(); }
    RunProgress progress() const override { return m_run->progress(); }
    // The driver hands the finished handler the Watched it was given; this lets the check reach
    // the concrete run type underneath.
    ResumableRun& inner() { return *m_run; }

private:
    std::unique_ptr<ResumableRun> m_run;
    Log& m_log;
};

// Counts turns of the event loop for as long as it lives.
class TurnCounter {
public:
    explicit TurnCounter(Log& log)
    {
        // With an interval of 0 the timer fires on each pass of the event loop, so log.turns
        // counts passes for as long as the counter lives.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [&log] { ++log.turns; });
        m_timer.start();
    }

private:
    QTimer m_timer;
};

// The finished handler casts the run to Watched, so these handlers fit only runs wrapped in
// Watched; the optional check gets the inner run.
SliceDriver::Handlers countingHandlers(Log& log, std::function<void(ResumableRun&)> finished = {})
{
    return {[&log](const RunProgress&) { ++log.progressCalls; },
            [&log, finished](ResumableRun& run) {
                ++log.finishedCalls;
                if (finished)
                    finished(static_cast<Watched&>(run).inner());
            }};
}

bool waitUntil(const std::function<bool()>& done)
{
    // Gives up after 20000 ms and returns false, so a run that never ends fails the ASSERT instead
    // of hanging the test.
    return QTest::qWaitFor(done, 20000);
}

// Runs the event loop a while longer: enough turns for any slice still scheduled to come.
void settle()
{
    // Twenty 1 ms waits each run the event loop; a slice still queued would step here and grow
    // log.steps.
    for (int i = 0; i < 20; ++i)
        QTest::qWait(1);
}

TEST(SliceDriver, DrivesEveryKindOfRunToTheSameResultInSlicesOfTheGivenLength)
{
    // Each record counts five values (the object, id, name, tags and the "a" in tags), so 40000
    // records plus the root array give 200,001 values, a run long enough to need many slices.
    const DocumentStore store = testing::parseJson(recordsJson(40000)); // 200,001 values
    // Reference results from running to the end at once; each driven run must match them.
    const MatchSetPtr search = SearchRun(store, std::string_view("n3999")).runToEnd();
    const MatchSetPtr query = QueryRun(store, parseQuery(std::string_view("$[?(@.id >= 39990)]")).value()).runToEnd();
    const std::string facts = ai::factsText(ai::factsOf(store, store.root()));
    // "n3999" is found in n3999 and n39990 to n39999, eleven names; the query keeps ids 39990 to
    // 39999, ten records.
    ASSERT_EQ(search->size(), 11u);
    ASSERT_EQ(query->size(), 10u);

    struct Case {
        const char* name;
        std::function<std::unique_ptr<ResumableRun>()> make;
        std::function<void(ResumableRun&)> check;
    };
    const std::vector<Case> cases = {
        {"search", [&] { return std::make_unique<SearchRun>(store, std::string_view("n3999")); },
         [&](ResumableRun& r) { EXPECT_EQ(static_cast<SearchRun&>(r).result()->matches(), search->matches()); }},
        {"query", [&] { return std::make_unique<QueryRun>(store, parseQuery(std::string_view("$[?(@.id >= 39990)]")).value()); },
         [&](ResumableRun& r) { EXPECT_EQ(static_cast<QueryRun&>(r).result()->matches(), query->matches()); }},
        {"facts", [&] { return std::make_unique<ai::FactsRun>(StableDocument(store)); },
         [&](ResumableRun& r) { EXPECT_EQ(ai::factsText(static_cast<ai::FactsRun&>(r).result()), facts); }},
    };
    for (const Case& c : cases) {
        for (std::chrono::milliseconds slice : {0ms, 25ms}) {
            SCOPED_TRACE(std::string(c.name) + " in slices of " + std::to_string(slice.count()) + " ms");
            Log log;
            TurnCounter turns(log);
            SliceDriver driver;
            driver.start(std::make_unique<Watched>(c.make(), log), slice, countingHandlers(log, c.check));
            EXPECT_TRUE(driver.running());
            // start only schedules; no step runs until the event loop turns.
            EXPECT_TRUE(log.steps.empty()) << "the first slice waits for the event loop";
            ASSERT_TRUE(waitUntil([&] { return log.finishedCalls > 0; }));
            EXPECT_FALSE(driver.running());
            EXPECT_TRUE(log.destroyed);
            EXPECT_EQ(log.finishedCalls, 1);
            // Every step but the last reports progress; the last one finishes the run and calls
            // finished instead.
            EXPECT_EQ(log.progressCalls, int(log.steps.size()) - 1);
            for (std::size_t i = 0; i < log.steps.size(); ++i) {
                const Log::Step& s = log.steps[i];
                EXPECT_LE(s.deadline - s.start, slice) << i;
                if (i + 1 < log.steps.size()) {
                    // All steps but the last must use their whole slice; the last may stop early
                    // because the run is done.
                    EXPECT_GE(s.end, s.deadline) << "slice " << i << " ended before its time was up";
                }
                if (i > 0) {
                    EXPECT_GT(s.turns, log.steps[i - 1].turns) << "no turn of the event loop before slice " << i;
                }
            }
            if (slice == 0ms) {
                // A slice of no length stops at every pause point.
                std::unique_ptr<ResumableRun> paced = c.make();
                std::size_t pausePoints = 0;
                // A deadline of now makes each step stop at its next pause point, so the false
                // returns count pause points, and the driven run took one step more.
                while (!paced->step(RunClock::now()))
                    ++pausePoints;
                EXPECT_GT(pausePoints, 3u);
                EXPECT_EQ(log.steps.size(), pausePoints + 1);
            }
        }
    }
}

TEST(SliceDriver, CancelledAtAPauseNeverCallsBack)
{
    const DocumentStore store = testing::parseJson(recordsJson(20000));
    for (bool fromHandler : {true, false}) {
        SCOPED_TRACE(fromHandler ? "cancelled by the progress handler" : "cancelled between slices");
        Log log;
        SliceDriver driver;
        auto handlers = countingHandlers(log);
        if (fromHandler) {
            // The replaced handler cancels during the second progress call, which comes right
            // after the second step.
            handlers.progress = [&](const RunProgress& p) {
                EXPECT_GT(p.done, 0u);
                if (++log.progressCalls == 2)
                    driver.cancel();
            };
        }
        // "zz" appears nowhere in these records, so the search walks the whole document and is
        // still running when cancelled.
        driver.start(std::make_unique<Watched>(std::make_unique<SearchRun>(store, std::string_view("zz")), log), 0ms,
                     handlers);
        if (fromHandler) {
            ASSERT_TRUE(waitUntil([&] { return !driver.running(); }));
            EXPECT_EQ(log.steps.size(), 2u);
        } else {
            ASSERT_TRUE(waitUntil([&] { return log.steps.size() >= 2; }));
            driver.cancel();
        }
        EXPECT_FALSE(driver.running());
        EXPECT_TRUE(log.destroyed) << "the run is dropped at the pause";
        const std::size_t steps = log.steps.size();
        settle();
        EXPECT_EQ(log.steps.size(), steps);
        EXPECT_EQ(log.finishedCalls, 0);

        // The driver takes the next run.
        Log next;
        MatchSetPtr result;
        // The driver also takes a finished handler typed to the concrete run, with no Watched
        // wrapper; "n19999" names one record.
        driver.start(std::make_unique<SearchRun>(store, std::string_view("n19999")), 5ms,
                     std::function<void(SearchRun&)>([&](SearchRun& run) { result = run.result(); }));
        ASSERT_TRUE(waitUntil([&] { return result != nullptr; }));
        EXPECT_EQ(result->size(), 1u);
    }
}

TEST(SliceDriver, StartingAnotherRunDropsTheFirstWithoutACall)
{
    const DocumentStore store = testing::parseJson(recordsJson(20000));
    Log first, second;
    SliceDriver driver;
    driver.start(std::make_unique<Watched>(std::make_unique<SearchRun>(store, std::string_view("zz")), first), 0ms,
                 countingHandlers(first));
    // The first run has taken at least one step, so the second start replaces a run in progress.
    ASSERT_TRUE(waitUntil([&] { return first.steps.size() >= 1; }));
    driver.start(std::make_unique<Watched>(std::make_unique<SearchRun>(store, std::string_view("n1")), second), 0ms,
                 countingHandlers(second));
    // The first run is destroyed within the second start call, before any further slice.
    EXPECT_TRUE(first.destroyed);
    ASSERT_TRUE(waitUntil([&] { return second.finishedCalls == 1; }));
    EXPECT_EQ(first.finishedCalls, 0);
}

TEST(SliceDriver, DestroyedMidRunNeverCallsBack)
{
    const DocumentStore store = testing::parseJson(recordsJson(20000));
    for (bool fromHandler : {true, false}) {
        SCOPED_TRACE(fromHandler ? "destroyed by the progress handler" : "destroyed between slices");
        Log log;
        // Held by pointer so the driver can be destroyed mid-run, even from inside its own
        // progress handler.
        auto driver = std::make_unique<SliceDriver>();
        auto handlers = countingHandlers(log);
        if (fromHandler) {
            handlers.progress = [&](const RunProgress&) {
                if (++log.progressCalls == 2)
                    driver.reset();
            };
        }
        driver->start(std::make_unique<Watched>(std::make_unique<SearchRun>(store, std::string_view("zz")), log), 0ms,
                      handlers);
        ASSERT_TRUE(waitUntil([&] { return log.steps.size() >= 2; }));
        if (!fromHandler)
            driver.reset();
        EXPECT_TRUE(log.destroyed);
        const std::size_t steps = log.steps.size();
        settle();
        EXPECT_EQ(log.steps.size(), steps);
        EXPECT_EQ(log.finishedCalls, 0);
    }
}

// A stand-in for a tab: it owns the document the run walks.
class Owner : public QObject {
public:
    // The store lives in the owner, so destroying the owner takes away the document the search
    // reads.
    explicit Owner(int rows) : store(testing::parseJson(recordsJson(rows))) {}
    DocumentStore store;
};

TEST(SliceDriver, ARunWhoseOwnerClosedDoesNotCallBack)
{
    for (bool fromHandler : {true, false}) {
        SCOPED_TRACE(fromHandler ? "owner closed by the progress handler" : "owner closed between slices");
        Log log;
        auto owner = std::make_unique<Owner>(20000);
        SliceDriver driver;
        auto handlers = countingHandlers(log);
        if (fromHandler) {
            handlers.progress = [&](const RunProgress&) {
                if (++log.progressCalls == 2)
                    owner.reset();
            };
        }
        driver.start(std::make_unique<Watched>(std::make_unique<SearchRun>(owner->store, std::string_view("zz")), log),
                     0ms, handlers, owner.get());
        ASSERT_TRUE(waitUntil([&] { return log.steps.size() >= 2; }));
        if (!fromHandler)
            owner.reset();
        // The run went with its document: never stepped again, nothing called back.
        EXPECT_TRUE(log.destroyed);
        EXPECT_FALSE(driver.running());
        const std::size_t steps = log.steps.size();
        settle();
        EXPECT_EQ(log.steps.size(), steps);
        EXPECT_EQ(log.finishedCalls, 0);
    }

    // An owner that outlives the run changes nothing.
    Owner owner(100);
    SliceDriver driver;
    MatchSetPtr result;
    // {} leaves the fourth argument empty, and the owner outlives the run, which finishes
    // normally; "n99" names one of the 100 records.
    driver.start(std::make_unique<SearchRun>(owner.store, std::string_view("n99")), 5ms,
                 std::function<void(SearchRun&)>([&](SearchRun& run) { result = run.result(); }), {}, &owner);
    ASSERT_TRUE(waitUntil([&] { return result != nullptr; }));
    EXPECT_EQ(result->size(), 1u);
}

} // namespace
} // namespace zendrel
