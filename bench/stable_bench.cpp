// What it costs to give background readers a document no edit changes, on a big document:
// stable_bench FILE.json
//
// Against opening the document in the same run (the yardstick), prints:
// - a full copy of the store's values into fresh memory (what a reader's private copy costs);
// - taking and dropping a stable document (shared values, edits kept aside while it is held);
// - reading through one with 0, 100 and 10,000 edits kept aside: a walk over every value reading
//   each scalar, the facts walk, and validation against the records schema (processor times);
// - an edit while a reader holds the document, with that many edits already aside, and the
//   edit that writes them back once the reader is gone;
// - how long a validation run takes to stop after cancel(): what an edit would wait for if it
//   had to stop the readers first instead.

#include "ai/facts_inventory.h"
#include "analysis/validation/validation_run.h"
#include "core/stable_document.h"

#include "bench_clock.h"
#include "bench_phase.h"
#include "records_schema.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace zendrel;
using zendrel::bench::Clock;
using zendrel::bench::cpuMs;
using zendrel::bench::msSince;

namespace {

// Every value, depth first, reading each scalar as a reader does.
std::uint64_t readAll(const DocumentStore& store)
{
    std::uint64_t sum = 0;
    std::vector<std::pair<NodeId, std::size_t>> stack{{store.root(), 0}};
    while (!stack.empty()) {
        auto [container, next] = stack.back();
        if (next == store.size(container)) {
            stack.pop_back();
            continue;
        }
        ++stack.back().second;
        NodeId node = store.child(container, next);
        switch (store.kind(node)) {
        case ValueKind::Object:
        case ValueKind::Array: stack.push_back({node, 0}); break;
        case ValueKind::String: sum += store.string(node).size(); break;
        case ValueKind::Number: sum += static_cast<std::uint64_t>(store.number(node)); break;
        case ValueKind::Boolean: sum += store.boolean(node); break;
        case ValueKind::Null: ++sum; break;
        }
    }
    return sum;
}

Path quantityOf(std::size_t record)
{
    return {PathSegment::ofKey("records"), PathSegment::ofIndex(record), PathSegment::ofKey("quantity")};
}

// Sets `count` different quantities, spread over the records.
void editQuantities(DocumentStore& store, std::size_t records, std::size_t count, int round)
{
    for (std::size_t i = 0; i < count; ++i)
        store.setValueAt(quantityOf(i * 7919 % records), Scalar::fromNumber(double((i + round) % 1000)));
}

struct Cost {
    double ms = 0;
    double cpu = 0;
};

template <typename F>
Cost timed(F&& f)
{
    auto t = Clock::now();
    double c = cpuMs();
    f();
    return {msSince(t), cpuMs() - c};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: stable_bench FILE.json\n");
        return 64;
    }
    std::string in = std::filesystem::absolute(argv[1]).string();
    DocumentStore store;
    Cost open = timed([&] { store = bench::readForBench(in); });
    const double fileBytes = double(store.text().size());
    const std::size_t valueBytes = store.memoryBytes() - store.text().size();
    const std::size_t records = store.size(*store.valueAt({PathSegment::ofKey("records")}));
    std::printf("stable_bench %s: %.0f bytes, %zu values, %zu records; open %.0f ms (cpu %.0f)\n",
                std::filesystem::path(in).filename().c_str(), fileBytes, store.valueCount(), records, open.ms, open.cpu);

    {
        // A reader's own copy: the values (not the text, which is immutable and shared anyway)
        // copied into fresh memory. The bytes copied are the text's, repeated: copying costs the
        // same whatever they hold.
        bench::PhaseMemory memory;
        std::unique_ptr<char[]> copy;
        Cost cost = timed([&] {
            copy.reset(new char[valueBytes]);
            std::string_view source = store.text();
            for (std::size_t done = 0; done < valueBytes;) {
                std::size_t n = std::min(source.size(), valueBytes - done);
                std::memcpy(copy.get() + done, source.data(), n);
                done += n;
            }
        });
        std::printf("full copy of the values (%zu bytes): %.0f ms (cpu %.0f, %.2fx open), memory added %.2fx file\n",
                    valueBytes, cost.ms, cost.cpu, cost.cpu / open.cpu, double(memory.added()) / fileBytes);
    }
    {
        bench::PhaseMemory memory;
        constexpr int kTakes = 100000;
        Cost cost = timed([&] {
            for (int i = 0; i < kTakes; ++i) StableDocument taken(store);
        });
        StableDocument held(store);
        std::printf("stable document: take and drop %.0f ns each; memory added %llu bytes\n",
                    cost.ms * 1e6 / kTakes, memory.added());
    }

    auto schema = ValidationSchema::fromText(bench::kRecordsSchema).value();
    Cost bare = timed([&] { readAll(store); });
    std::printf("read every value of the store itself (no reader): %.0f ms (cpu %.0f)\n", bare.ms, bare.cpu);
    int round = 0;
    for (std::size_t aside : {std::size_t(0), std::size_t(100), std::size_t(10000)}) {
        StableDocument reader(store); // edits from here on are kept aside
        Cost edits = timed([&] { editQuantities(store, records, aside, ++round); });
        StableDocument stable(store);
        reader = {};
        Cost walk = timed([&] { readAll(*stable); });
        Cost facts = timed([&] {
            ai::FactsRun run{stable};
            while (!run.advance()) {
            }
        });
        std::string outcome;
        Cost validation = timed([&] {
            ValidationRun run(1, schema, stable);
            outcome = run.start() == ValidationRun::State::Succeeded
                ? std::to_string(run.result()->diagnostics().size()) + " problems" : run.failure();
        });
        Cost one = timed([&] { store.setValueAt(quantityOf(1), Scalar::fromNumber(double(round))); });
        stable = {};
        Cost fold = timed([&] { store.setValueAt(quantityOf(2), Scalar::fromNumber(double(round))); });
        std::printf("%5zu edits aside (made in %.1f ms, %.3f ms each): read every value cpu %.0f ms (%.2fx the store's),"
                    " facts cpu %.0f ms, validate cpu %.0f ms (%s); one more edit aside %.3f ms, writing them back"
                    " %.3f ms\n",
                    aside, edits.ms, aside ? edits.ms / double(aside) : 0.0, walk.cpu, walk.cpu / bare.cpu, facts.cpu,
                    validation.cpu, outcome.c_str(), one.ms, fold.ms);
    }

    {
        // Stopping the readers before every edit instead: how long a run takes to stop.
        std::vector<double> waits;
        std::mt19937 random(7);
        for (int i = 0; i < 10; ++i) {
            ValidationRun run(1, schema, StableDocument(store));
            std::thread worker([&] { run.start(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(100 + random() % 2000));
            auto cancelled = Clock::now();
            run.cancel();
            worker.join();
            waits.push_back(msSince(cancelled));
        }
        std::sort(waits.begin(), waits.end());
        std::printf("cancel and join a validation run: median %.2f ms, worst %.2f ms (of 10)\n", waits[waits.size() / 2],
                    waits.back());
    }
    return 0;
}
