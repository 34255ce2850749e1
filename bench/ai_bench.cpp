// Skeleton and facts of a big document, against opening it and against a plain walk over the
// same values, in the same run: ai_bench FILE
//
// Prints the time to open the document (file read, UTF-8 check, read document), the skeleton
// (walk and text), the facts walk run in 12 ms slices as the Explain dialog runs it (with the
// number of slices and the longest), and a yardstick: a bare depth-first walk over the values
// the facts walk visits, counting kinds and nothing else.

#include "ai/document_skeleton.h"
#include "ai/facts_inventory.h"

#include "bench_clock.h"
#include "bench_phase.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace zendrel;
using zendrel::bench::Clock;
using zendrel::bench::msSince;

namespace {

struct WalkCount {
    std::size_t visited = 0;
    std::size_t numbers = 0;
};

// Depth first over at most `limit` values with a stack of containers, counting each kind.
WalkCount plainWalk(const DocumentStore& store, std::size_t limit)
{
    struct Frame {
        NodeId container;
        std::size_t next;
        std::size_t size;
    };
    std::size_t kinds[6] = {};
    std::vector<Frame> stack;
    std::size_t visited = 0;
    auto visit = [&](NodeId node) {
        ++visited;
        ++kinds[static_cast<int>(store.kind(node))];
        if (store.isContainer(node) && store.size(node) > 0)
            stack.push_back({node, 0, store.size(node)});
    };
    visit(store.root());
    while (!stack.empty() && visited < limit) {
        Frame& top = stack.back();
        if (top.next == top.size) {
            stack.pop_back();
            continue;
        }
        visit(store.child(top.container, top.next++));
    }
    return {visited, kinds[static_cast<int>(ValueKind::Number)]};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ai_bench FILE\n");
        return 64;
    }
    auto t0 = Clock::now();
    DocumentStore store = bench::readForBench(argv[1]);
    double openMs = msSince(t0);
    std::printf("open: %.0f ms, %zu values\n", openMs, store.valueCount());

    for (int round = 0; round < 3; ++round) {
        auto t = Clock::now();
        ai::Skeleton skeleton = ai::skeletonOf(store, store.root());
        std::string text = ai::skeletonText(skeleton);
        double skeletonMs = msSince(t);

        t = Clock::now();
        double factsCpu = bench::cpuMs();
        ai::FactsRun run{StableDocument(store)};
        std::size_t slices = 0;
        double longest = 0;
        bool done = false;
        while (!done) {
            auto slice = Clock::now();
            done = run.step(RunClock::now() + ai::kFactsSlice);
            longest = std::max(longest, msSince(slice));
            ++slices;
        }
        std::string facts = ai::factsText(run.result());
        double factsMs = msSince(t);
        factsCpu = bench::cpuMs() - factsCpu;
        std::size_t visited = run.visitedValues();

        t = Clock::now();
        double walkCpu = bench::cpuMs();
        WalkCount walked = plainWalk(store, visited);
        double walkMs = msSince(t);
        walkCpu = bench::cpuMs() - walkCpu;

        std::printf("round %d: skeleton %.2f ms (%zu fields, %zu bytes of text); facts %.0f ms (CPU %.0f ms) over %zu "
                    "values in %zu slices (longest %.1f ms); plain walk %.0f ms (CPU %.0f ms) over %zu values (%zu "
                    "numbers); facts / walk CPU %.2f\n",
                    round + 1, skeletonMs, skeleton.fields.size(), text.size(), factsMs, factsCpu, visited, slices,
                    longest, walkMs, walkCpu, walked.visited, walked.numbers, factsCpu / walkCpu);
        if (round == 0)
            std::printf("--- skeleton\n%s\n--- facts\n%s\n---\n", text.c_str(), facts.c_str());
    }
    return 0;
}
