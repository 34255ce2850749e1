// Validates a generated records document against a realistic schema of its records, against
// opening that same document in the same run: validate_bench FILE.json [SCHEMA.json]
//
// Prints the time of opening (file read, UTF-8 check, read document) and of compiling and
// validating, the memory validation adds beyond the open document (peak resident size reset after
// opening), the same for a schema every record fails (the run stops at the cap), and how long a
// cancelled run takes to return.

#include "analysis/validation/validation_run.h"

#include "bench_clock.h"
#include "bench_phase.h"
#include "records_schema.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using zendrel::bench::Clock;
using zendrel::bench::cpuMs;
using zendrel::bench::msSince;

namespace {

// Every record fails: no sku matches.
const char* const kFailingSchema = R"({"properties": {"records": {"items": {"properties": {"sku": {"format": "email"}}}}}})";

struct Timed {
    double ms = 0;
    double cpu = 0;
    unsigned long long extraBytes = 0;
    std::string outcome;
};

Timed validate(const std::shared_ptr<const zendrel::ValidationSchema>& schema, const zendrel::DocumentStore& store)
{
    zendrel::bench::PhaseMemory memory;
    auto t = Clock::now();
    double c = cpuMs();
    zendrel::ValidationRun run(1, schema, zendrel::StableDocument(store));
    auto state = run.start();
    Timed timed;
    timed.ms = msSince(t);
    timed.cpu = cpuMs() - c;
    timed.extraBytes = memory.added();
    if (state == zendrel::ValidationRun::State::Succeeded)
        timed.outcome = std::to_string(run.result()->diagnostics().size()) + (run.result()->overflow() ? "+" : "") + " problems";
    else
        timed.outcome = "failed: " + run.failure();
    return timed;
}

// How long start() takes to return after cancel(), the worst of a few tries.
double cancelLatency(const std::shared_ptr<const zendrel::ValidationSchema>& schema, const zendrel::DocumentStore& store)
{
    double worst = 0;
    for (int i = 0; i < 5; ++i) {
        zendrel::ValidationRun run(1, schema, zendrel::StableDocument(store));
        Clock::time_point cancelledAt;
        std::thread worker([&] { run.start(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300 + 170 * i));
        cancelledAt = Clock::now();
        run.cancel();
        worker.join();
        worst = std::max(worst, msSince(cancelledAt));
    }
    return worst;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) { std::fprintf(stderr, "usage: validate_bench FILE.json [SCHEMA.json]\n"); return 64; }
    std::string in = std::filesystem::absolute(argv[1]).string();
    std::string schemaText = zendrel::bench::kRecordsSchema;
    if (argc == 3) {
        std::ifstream file(argv[2], std::ios::binary);
        std::ostringstream s;
        s << file.rdbuf();
        schemaText = s.str();
    }

    auto t0 = Clock::now();
    double c0 = cpuMs();
    const zendrel::DocumentStore store = zendrel::bench::readForBench(in);
    double openMs = msSince(t0), openCpu = cpuMs() - c0;
    unsigned long long openRss = zendrel::bench::statusBytes("VmRSS");

    auto t1 = Clock::now();
    auto schema = zendrel::ValidationSchema::fromText(schemaText);
    double compileMs = msSince(t1);
    if (!schema) { std::fprintf(stderr, "schema: %s\n", schema.error().text().c_str()); return 1; }
    auto failing = zendrel::ValidationSchema::fromText(kFailingSchema).value();

    Timed valid = validate(schema.value(), store);
    Timed capped = validate(failing, store);
    double cancelMs = cancelLatency(schema.value(), store);

    double bytes = double(store.text().size());
    std::printf("validate_bench %s bytes=%.0f values=%zu open_ms=%.0f (cpu %.0f) open_rss=%llu compile_ms=%.1f\n",
                std::filesystem::path(in).filename().c_str(), bytes, store.valueCount(), openMs, openCpu,
                openRss, compileMs);
    std::printf("  records schema: validate_ms=%.0f (cpu %.0f, %.2fx open) extra_memory=%.3fx_file (%s)\n", valid.ms,
                valid.cpu, valid.cpu / openCpu, double(valid.extraBytes) / bytes, valid.outcome.c_str());
    std::printf("  failing schema: validate_ms=%.0f (cpu %.0f) extra_memory=%.4fx_file (%s)\n", capped.ms, capped.cpu,
                double(capped.extraBytes) / bytes, capped.outcome.c_str());
    std::printf("  cancel: returns within %.1f ms (worst of 5)\n", cancelMs);
    return 0;
}
