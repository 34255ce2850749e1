// Times text searches and structural queries over a big document against a plain walk over the
// same store in the same run: find_bench [FILE.json]
// (default: $ZENDREL_BENCH_DATA/records-1024mb.json, else bench/data/records-1024mb.json).
//
// The plain walk visits every value once with an explicit stack and reads its kind (and a
// string's length): the floor any search or descent over the store stands on. A second walk also
// reads every byte of every string, as any text search must. Each run is
// stepped to its end in 15 ms steps, as the application drives it.

#include "find/query_run.h"
#include "find/text_search.h"

#include "bench_clock.h"
#include "bench_phase.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace zendrel;
using zendrel::bench::Clock;
using zendrel::bench::cpuMs;
using zendrel::bench::msSince;
using zendrel::bench::peakRss;

namespace {

// Visits every value; returns a checksum so the work cannot be dropped. With `readStrings`, also
// reads every byte of every string (a memchr for a byte no UTF-8 text holds).
std::uint64_t plainWalk(const DocumentStore& store, bool readStrings)
{
    struct Frame {
        NodeId next;
        NodeId end;
    };
    std::vector<Frame> stack;
    std::uint64_t sum = 0;
    auto visit = [&](NodeId n) {
        ValueKind kind = store.kind(n);
        sum += static_cast<std::uint64_t>(kind);
        if (kind == ValueKind::String) {
            std::string_view s = store.string(n);
            sum += s.size();
            if (readStrings && std::memchr(s.data(), 0xFF, s.size())) ++sum;
        } else if (isContainer(kind)) {
            std::size_t count = store.size(n);
            if (count) stack.push_back({store.child(n, 0), static_cast<NodeId>(store.child(n, 0) + count)});
        }
    };
    visit(store.root());
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next == f.end) {
            stack.pop_back();
            continue;
        }
        visit(f.next++);
    }
    return sum;
}

struct Timing {
    double cpu = 1e300;  // best processor time, ms: on a shared machine the wall time also counts others' turns
    double wall = 1e300; // best wall time, ms
};

// The best of `rounds` timings of `work`.
Timing bestOf(int rounds, const std::function<void()>& work)
{
    Timing best;
    for (int i = 0; i < rounds; ++i) {
        auto t = Clock::now();
        double c = cpuMs();
        work();
        best.cpu = std::min(best.cpu, cpuMs() - c);
        best.wall = std::min(best.wall, msSince(t));
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    std::string file;
    if (argc > 1) {
        file = argv[1];
    } else {
        const char* dir = std::getenv("ZENDREL_BENCH_DATA");
        file = std::string(dir ? dir : "bench/data") + "/records-1024mb.json";
    }
    file = std::filesystem::absolute(file).string();
    const int rounds = 3;

    auto t0 = Clock::now();
    const DocumentStore store = zendrel::bench::readForBench(file);
    const double values = double(store.valueCount());
    const unsigned long long rssLoaded = peakRss();
    std::printf("find_bench %s values=%zu read_ms=%.0f peak_after_read=%llu\n",
                std::filesystem::path(file).filename().c_str(), store.valueCount(), msSince(t0), rssLoaded);

    std::uint64_t checksum = 0;
    Timing walk = bestOf(rounds, [&] { checksum += plainWalk(store, false); });
    Timing textWalk = bestOf(rounds, [&] { checksum += plainWalk(store, true); });
    std::printf("%-52s %8s %8s %14s %10s\n", "", "cpu ms", "wall ms", "M values/s", "cpu/walk");
    std::printf("%-52s %8.1f %8.1f %14.1f %10s  (checksum %llu)\n", "plain walk (yardstick)", walk.cpu, walk.wall,
                values / walk.cpu / 1000, "1.00", static_cast<unsigned long long>(checksum % 1000));
    std::printf("%-52s %8.1f %8.1f %14.1f %10.2f\n", "plain walk reading every string's bytes", textWalk.cpu,
                textWalk.wall, values / textWalk.cpu / 1000, textWalk.cpu / walk.cpu);

    struct Case {
        const char* label;
        bool query;
        const char* text;
    };
    const Case cases[] = {
        {"search \"zqxj\" (never matches)", false, "zqxj"},
        {"search \"Zürich-Q\" (non-ASCII, never matches)", false, "Z\xC3\xBCrich-Q"},
        {"search \"987654321\" (digits: numbers written out)", false, "987654321"},
        {"search \"kraków\" (capped)", false, "krak\xC3\xB3w"},
        {"query $..nomatch", true, "$..nomatch"},
        {"query $..zip (capped)", true, "$..zip"},
        {"query $.records[?(@.price > 1000000)]", true, "$.records[?(@.price > 1000000)]"},
        {"query $.records[?(@.customer.address.city == \"x\")]", true,
         "$.records[?(@.customer.address.city == \"x\")]"},
        {"query $.records[?(@.tags[*] == \"none\")]", true, "$.records[?(@.tags[*] == \"none\")]"},
    };
    for (const Case& c : cases) {
        std::size_t matches = 0;
        bool overflow = false;
        std::uint64_t items = 0;
        Timing t = bestOf(rounds, [&] {
            std::unique_ptr<FindRun> run;
            if (c.query) run = std::make_unique<QueryRun>(store, parseQuery(std::string_view(c.text)).value());
            else run = std::make_unique<SearchRun>(store, c.text);
            while (!run->step(RunClock::now() + std::chrono::milliseconds(15))) {
            }
            const MatchSetPtr& result = run->result();
            matches = result->size();
            overflow = result->overflow();
            items = run->workItems();
        });
        std::printf("%-52s %8.1f %8.1f %14.1f %10.2f  work items %llu, %zu%s matches\n", c.label, t.cpu, t.wall,
                    values / t.cpu / 1000, t.cpu / walk.cpu, static_cast<unsigned long long>(items), matches,
                    overflow ? "+" : "");
    }
    std::printf("peak memory: after reading %llu, after the runs %llu (+%.1f MB)\n", rssLoaded, peakRss(),
                double(peakRss() - rssLoaded) / 1e6);
    return 0;
}
