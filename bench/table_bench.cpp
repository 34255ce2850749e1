// Exports a 1,000,000-row table of a generated document the way the application and
// zendrel-cli do, against writing the compact JSON text of the same rows in the same run:
//
//   table_bench FILE.json OUT_FOLDER [ROWS]
//
// Takes the largest table among the root's members (or the root), its first ROWS rows (default
// 1,000,000) in index order, and streams them to files in OUT_FOLDER as JSON (the yardstick),
// CSV and XLSX, then builds CSV and XLSX in memory as the window will. Prints time, output size
// and rate, and the memory each phase added.

#include "analysis/export/table_text.h"
#include "core/text_forms.h"
#include "views/grid_model.h"
#include "views/grid_table_source.h"

#include "bench_clock.h"
#include "bench_phase.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>

using zendrel::bench::Clock;
using zendrel::bench::msSince;
using zendrel::bench::PhaseMemory;

namespace {

struct Phase {
    double ms;
    double cpuMs;
    std::uint64_t bytes;
    unsigned long long added;
};

// Runs one export to a file and measures it.
Phase toFile(const std::string& path, const std::function<bool(zendrel::OutputSink&)>& write)
{
    PhaseMemory memory;
    double cpu = zendrel::bench::cpuMs();
    auto t = Clock::now();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) { std::perror(path.c_str()); std::exit(2); }
    zendrel::FileSink sink(file);
    bool ok = write(sink) && sink.finish();
    std::fclose(file);
    if (!ok) { std::fprintf(stderr, "%s: %s\n", path.c_str(), sink.error().c_str()); std::exit(2); }
    double ms = msSince(t);
    return {ms, zendrel::bench::cpuMs() - cpu, std::filesystem::file_size(path), memory.added()};
}

// The whole output as one byte sequence, as the window hands it to the file gateway.
Phase inMemory(const std::function<bool(zendrel::OutputSink&)>& write)
{
    PhaseMemory memory;
    double cpu = zendrel::bench::cpuMs();
    auto t = Clock::now();
    zendrel::MemorySink sink;
    write(sink);
    double ms = msSince(t);
    return {ms, zendrel::bench::cpuMs() - cpu, sink.bytes().size(), memory.added()};
}

void print(const char* name, const Phase& p, const Phase& yardstick)
{
    double mb = p.bytes / 1048576.0;
    std::printf("%-16s %7.0f ms (cpu %6.0f ms) %7.1f MB %6.1f MB/s (cpu %6.1f MB/s) %5.2fx JSON cpu  added %6.1f MB (%.2fx output)\n",
                name, p.ms, p.cpuMs, mb, mb / (p.ms / 1000.0), mb / (p.cpuMs / 1000.0), p.cpuMs / yardstick.cpuMs,
                p.added / 1048576.0, double(p.added) / double(p.bytes));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) { std::fprintf(stderr, "usage: table_bench FILE.json OUT_FOLDER [ROWS]\n"); return 64; }
    std::string in = std::filesystem::absolute(argv[1]).string(), out = argv[2];
    std::size_t wanted = argc > 3 ? std::stoull(argv[3]) : 1000000;

    auto t0 = Clock::now();
    const zendrel::DocumentStore store = zendrel::bench::readForBench(in);
    double readMs = msSince(t0);

    zendrel::NodeId table = store.root();
    if (!zendrel::isTableCandidate(store, table)) {
        std::size_t best = 0;
        for (std::size_t i = 0; i < store.size(store.root()); ++i) {
            zendrel::NodeId member = store.child(store.root(), i);
            if (zendrel::isTableCandidate(store, member) && store.size(member) > best) table = member, best = store.size(member);
        }
    }
    if (!zendrel::isTableCandidate(store, table)) { std::fprintf(stderr, "no table in the document\n"); return 1; }
    zendrel::GridTableSource source(store, table);
    zendrel::RowOrder order(std::min(wanted, source.rowCount()));
    std::iota(order.begin(), order.end(), 0u);
    zendrel::TableLayout layout(source, order, false);
    std::printf("table_bench %s: read %.0f ms; %zu rows of %zu, %zu columns\n", std::filesystem::path(in).filename().c_str(),
                readMs, order.size(), source.rowCount(), source.columnCount());

    auto json = [&](zendrel::OutputSink& sink) {
        zendrel::TextSink text = [&](std::string_view chunk) { return sink.write(chunk); };
        for (std::uint32_t r : order)
            if (!zendrel::writeJsonText(store, store.child(table, r), zendrel::JsonLayout::Compact, text, 1 << 16)
                || !sink.write("\n"))
                return false;
        return true;
    };
    auto format = [&](zendrel::TableFormat f) {
        return [&layout, f](zendrel::OutputSink& sink) { return !zendrel::writeTable(layout, f, sink); };
    };

    Phase yardstick = toFile(out + "/rows.json", json);
    print("JSON to file", yardstick, yardstick);
    print("CSV to file", toFile(out + "/rows.csv", format(zendrel::TableFormat::Csv)), yardstick);
    print("XLSX to file", toFile(out + "/rows.xlsx", format(zendrel::TableFormat::Xlsx)), yardstick);
    print("CSV in memory", inMemory(format(zendrel::TableFormat::Csv)), yardstick);
    print("XLSX in memory", inMemory(format(zendrel::TableFormat::Xlsx)), yardstick);
    return 0;
}
