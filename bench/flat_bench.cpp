// Builds the flat table of a document and orders it by a column, against reading the document
// in the same run:
//
//   flat_bench FILE.json [OUT_FOLDER]
//
// Prints the chain, rows and columns, the build time and the memory it added (peak, against the
// file size), the time to order the rows by the first text column and by the first number
// column, and with OUT_FOLDER the time to stream the first 1,000,000 rows as CSV.

#include "analysis/export/table_text.h"
#include "tables/flat_model.h"
#include "tables/row_sort.h"

#include "bench_clock.h"
#include "bench_phase.h"

#include <cstdio>
#include <filesystem>
#include <numeric>
#include <string>

using zendrel::bench::Clock;
using zendrel::bench::msSince;
using zendrel::bench::PhaseMemory;

namespace {

// The first column below the root level whose first present cell has this kind.
std::optional<std::size_t> columnOfKind(const zendrel::FlatModel& model, zendrel::ValueKind kind)
{
    for (std::size_t c = 0; c < model.columnCount(); ++c) {
        if (model.columns()[c].level == 0 && !model.chain().empty()) continue;
        for (std::size_t r = 0; r < model.rowCount() && r < 100; ++r) {
            zendrel::NodeId n = model.cellNode(r, c);
            if (n == zendrel::FlatModel::kNoCell) continue;
            if (model.store().kind(n) == kind) return c;
            break;
        }
    }
    return std::nullopt;
}

void orderBy(const zendrel::FlatModel& model, std::size_t column, double readMs)
{
    PhaseMemory memory;
    double cpu = zendrel::bench::cpuMs();
    auto t = Clock::now();
    std::vector<std::pair<std::uint32_t, zendrel::NodeId>> present;
    zendrel::RowOrder absent;
    present.reserve(model.rowCount());
    for (std::size_t r = 0; r < model.rowCount(); ++r) {
        zendrel::NodeId n = model.cellNode(r, column);
        if (n == zendrel::FlatModel::kNoCell) absent.push_back(std::uint32_t(r));
        else present.emplace_back(std::uint32_t(r), n);
    }
    double gatherMs = msSince(t);
    zendrel::RowOrder order = zendrel::sortCells(model.store(), present, absent, zendrel::SortDir::Asc);
    double ms = msSince(t);
    std::printf("order by %-8s %7.0f ms (cpu %6.0f ms; cells %.0f ms, sort %.0f ms)  %.2fx read  added %.0f MB\n",
                model.columnLabel(column).data(), ms, zendrel::bench::cpuMs() - cpu, gatherMs, ms - gatherMs, ms / readMs,
                memory.added() / 1048576.0);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) { std::fprintf(stderr, "usage: flat_bench FILE.json [OUT_FOLDER]\n"); return 64; }
    std::string in = std::filesystem::absolute(argv[1]).string();

    double cpu0 = zendrel::bench::cpuMs();
    auto t0 = Clock::now();
    const zendrel::DocumentStore store = zendrel::bench::readForBench(in);
    double readMs = msSince(t0), readCpu = zendrel::bench::cpuMs() - cpu0;
    std::size_t fileBytes = store.text().size();

    PhaseMemory memory;
    double cpu1 = zendrel::bench::cpuMs();
    auto t1 = Clock::now();
    zendrel::FlatModel model(store);
    double buildMs = msSince(t1), buildCpu = zendrel::bench::cpuMs() - cpu1;
    unsigned long long added = memory.added();
    std::printf("flat_bench %s: read %.0f ms (cpu %.0f ms)\n", std::filesystem::path(in).filename().c_str(), readMs, readCpu);
    std::printf("%s; %zu columns\n", model.bandText(model.rowCount(), zendrel::PlainTextLocale::instance()).c_str(),
                model.columnCount());
    std::printf("build %7.0f ms (cpu %6.0f ms)  %.2fx read  added %.0f MB = %.2fx file size (model holds %.0f MB)\n", buildMs,
                buildCpu, buildMs / readMs, added / 1048576.0, double(added) / double(fileBytes), model.memoryBytes() / 1048576.0);
    if (auto text = columnOfKind(model, zendrel::ValueKind::String)) orderBy(model, *text, readMs);
    if (auto number = columnOfKind(model, zendrel::ValueKind::Number)) orderBy(model, *number, readMs);

    if (argc > 2) {
        zendrel::RowOrder order(std::min<std::size_t>(1000000, model.rowCount()));
        std::iota(order.begin(), order.end(), 0u);
        zendrel::TableLayout layout(model, order, false);
        std::string path = std::string(argv[2]) + "/flat.csv";
        auto t2 = Clock::now();
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) { std::perror(path.c_str()); return 2; }
        zendrel::FileSink sink(file);
        bool ok = !zendrel::writeTable(layout, zendrel::TableFormat::Csv, sink) && sink.finish();
        std::fclose(file);
        double ms = msSince(t2);
        if (!ok) { std::fprintf(stderr, "%s\n", sink.error().c_str()); return 2; }
        double mb = std::filesystem::file_size(path) / 1048576.0;
        std::printf("CSV of %zu rows %7.0f ms  %.1f MB  %.1f MB/s\n", order.size(), ms, mb, mb / (ms / 1000.0));
    }
    return 0;
}
