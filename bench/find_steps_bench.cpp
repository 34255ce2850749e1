// Drives searches and queries over hostile documents in 15 ms slices, as the window does, and
// reports the longest step, the total time and the memory the run added: find_steps_bench
//
// The documents are generated here:
// - long key: one member whose key is 200,000 characters, holding 10,001 ones (about 220 KB);
//   every match lies under the long key.
// - 30,000 and 100,000 levels: objects nested through their first member `a`, each with a
//   member `x` (its level) after it, so a search for `x` meets the deepest first.
// - a 5,000,000-element array tested by a filter whose path holds `[*]`.
// Yardsticks in the same run: the slice itself for the steps, a plain walk over the same store
// for the total time. Each case runs in a child process of its own (under an address-space
// limit), so its peak memory is its own and a run that exhausts memory fails alone.

#include "core/read_document.h"
#include "find/query_run.h"
#include "find/text_search.h"

#include "bench_clock.h"
#include "bench_phase.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace zendrel;
using zendrel::bench::Clock;
using zendrel::bench::msSince;

namespace {

constexpr auto kSlice = std::chrono::milliseconds(15);

std::string longKeyDocument()
{
    std::string text = "{\"" + std::string(200000, 'k') + "\":[";
    for (int i = 0; i < 10001; ++i) text += i ? ",1" : "1";
    return text + "]}";
}

std::string nestedDocument(int levels)
{
    std::string text;
    for (int i = 1; i < levels; ++i) text += "{\"a\":";
    text += "{\"x\":" + std::to_string(levels) + "}";
    for (int i = levels - 1; i >= 1; --i) text += ",\"x\":" + std::to_string(i) + "}";
    return text;
}

std::string wideArrayDocument(int elements)
{
    std::string text = "[[";
    text.reserve(std::size_t(elements) * 2 + 4);
    for (int i = 0; i < elements; ++i) text += i ? ",0" : "0";
    return text + "]]";
}

DocumentStore readText(const std::string& name, const std::string& text)
{
    ReadResult r = readDocument(name, std::string_view(text));
    if (!r.store) {
        std::fprintf(stderr, "%s does not read\n", name.c_str());
        std::exit(1);
    }
    return std::move(*r.store);
}

double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// The plain walk every run stands on: each value visited once, its kind read.
double plainWalkMs(const DocumentStore& store)
{
    auto t = Clock::now();
    std::vector<std::pair<NodeId, NodeId>> stack;
    std::uint64_t sum = 0;
    auto visit = [&](NodeId n) {
        sum += static_cast<std::uint64_t>(store.kind(n));
        if (std::size_t count = store.size(n)) stack.emplace_back(store.child(n, 0), store.child(n, 0) + NodeId(count));
    };
    visit(store.root());
    while (!stack.empty()) {
        auto& [next, end] = stack.back();
        if (next == end) stack.pop_back();
        else visit(next++);
    }
    if (sum == 42) std::puts("");
    return msSince(t);
}

// One slice, as the window gives it: the run works until it is done or the slice is over.
bool runSlice(FindRun& run, Clock::time_point deadline)
{
    return run.step(deadline);
}

struct Outcome {
    double longestMs = 0;
    double longestCpuMs = 0;
    double totalMs = 0;
    double totalCpuMs = 0;
    std::size_t slices = 0;
    double longestIntervalCpuMs = 0; // work between two looks at the clock
    std::size_t matches = 0;
    bool overflow = false;
    unsigned long long added = 0; // bytes
};

Outcome drive(FindRun& run)
{
    Outcome o;
    zendrel::bench::PhaseMemory memory;
    const double cpu0 = threadCpuMs();
    auto t0 = Clock::now();
    bool done = false;
    while (!done) {
        auto start = Clock::now();
        const double cpu = threadCpuMs();
        done = runSlice(run, start + kSlice);
        o.longestMs = std::max(o.longestMs, msSince(start));
        o.longestCpuMs = std::max(o.longestCpuMs, threadCpuMs() - cpu);
        ++o.slices;
    }
    o.totalMs = msSince(t0);
    o.totalCpuMs = threadCpuMs() - cpu0;
    o.matches = run.result()->size();
    o.overflow = run.result()->overflow();
    o.added = memory.added();
    return o;
}

struct Case {
    const char* label;
    const DocumentStore* store;
    bool query;
    const char* text;
};

// Runs the case in a child process; false when the child failed (out of memory, a crash).
bool runCase(const Case& c, Outcome& out)
{
    int fds[2];
    if (pipe(fds) != 0) return false;
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        // Room for the run beyond what the process holds already: far more than any goal.
        limit.rlim_cur = static_cast<rlim_t>(zendrel::bench::statusBytes("VmSize")) + (rlim_t(6) << 30);
        setrlimit(RLIMIT_AS, &limit);
        alarm(300);
        auto start = [&] {
            std::unique_ptr<FindRun> run;
            if (c.query) run = std::make_unique<QueryRun>(*c.store, parseQuery(std::string_view(c.text)).value());
            else run = std::make_unique<SearchRun>(*c.store, c.text);
            return run;
        };
        Outcome o = drive(*start());
        // Again with every deadline already past: each step then goes from one pause point to
        // the next, the most a step can overrun its slice by.
        std::unique_ptr<FindRun> paced = start();
        for (bool done = false; !done;) {
            const double cpu = threadCpuMs();
            done = runSlice(*paced, Clock::now() - kSlice);
            o.longestIntervalCpuMs = std::max(o.longestIntervalCpuMs, threadCpuMs() - cpu);
        }
        if (write(fds[1], &o, sizeof o) != sizeof o) _exit(3);
        _exit(0);
    }
    close(fds[1]);
    bool ok = read(fds[0], &out, sizeof out) == sizeof out;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main()
{
    struct Document {
        const char* name;
        DocumentStore store;
        double walkMs = 0;
    };
    std::vector<Document> docs;
    auto add = [&](const char* name, const std::string& text) {
        docs.push_back({name, readText(std::string(name) + ".json", text)});
        docs.back().walkMs = plainWalkMs(docs.back().store);
        std::printf("%-14s %9zu bytes %9zu values, plain walk %.2f ms\n", name, text.size(),
                    docs.back().store.valueCount(), docs.back().walkMs);
    };
    add("long-key", longKeyDocument());
    add("levels-30000", nestedDocument(30000));
    add("levels-100000", nestedDocument(100000));
    add("wide-array", wideArrayDocument(5000000));

    const Case cases[] = {
        {"long-key: search \"1\"", &docs[0].store, false, "1"},
        {"long-key: query $..*", &docs[0].store, true, "$..*"},
        {"levels-30000: search \"x\" (deepest first)", &docs[1].store, false, "x"},
        {"levels-30000: query $..x", &docs[1].store, true, "$..x"},
        {"levels-30000: query $..[?(@.x >= 20000)]", &docs[1].store, true, "$..[?(@.x >= 20000)]"},
        {"levels-100000: search \"x\" (deepest first)", &docs[2].store, false, "x"},
        {"levels-100000: query $..x", &docs[2].store, true, "$..x"},
        {"levels-100000: query $..[?(@.x >= 90000)]", &docs[2].store, true, "$..[?(@.x >= 90000)]"},
        {"wide-array: query $[?(@[*] == 1)]", &docs[3].store, true, "$[?(@[*] == 1)]"},
    };
    std::printf("\nslice %lld ms (the yardstick of a step); memory is what the run added to the process\n",
                static_cast<long long>(kSlice.count()));
    std::printf("%-46s %10s %10s %7s %10s %10s %8s %10s %9s %12s\n", "", "longest ms", "(cpu ms)", "/slice", "total ms",
                "(cpu ms)", "slices", "matches", "memory MB", "interval cpu");
    for (const Case& c : cases) {
        Outcome o;
        if (!runCase(c, o)) {
            std::printf("%-46s failed (out of memory or time)\n", c.label);
            continue;
        }
        std::printf("%-46s %10.1f %10.1f %7.2f %10.1f %10.1f %8zu %9zu%s %9.1f %12.2f\n", c.label, o.longestMs,
                    o.longestCpuMs, o.longestMs / double(kSlice.count()), o.totalMs, o.totalCpuMs, o.slices, o.matches,
                    o.overflow ? "+" : " ", double(o.added) / 1e6, o.longestIntervalCpuMs);
    }
    return 0;
}
