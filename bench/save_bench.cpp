// Saves a few edits into a big document the way the application does, against reading that same
// document in the same run: save_bench FILE.json OUT.json
//
// Prints the time of reading (file read, UTF-8 check, read document), of the save (the splice
// and the write of OUT), and the peak memory before and after the save.

#include "core/edit_journal.h"
#include "core/read_document.h"
#include "core/save_splice.h"
#include "host/document_files.h"

#include "bench_clock.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

using zendrel::bench::Clock;
using zendrel::bench::msSince;
using zendrel::bench::peakRss;

int main(int argc, char** argv)
{
    if (argc != 3) { std::fprintf(stderr, "usage: save_bench FILE.json OUT.json\n"); return 64; }
    std::string in = std::filesystem::absolute(argv[1]).string(), out = std::filesystem::absolute(argv[2]).string();

    auto t0 = Clock::now();
    auto read = zendrel::files::readDoc(in);
    if (!read) { std::fprintf(stderr, "%s\n", read.error().c_str()); return 2; }
    zendrel::ReadResult doc = zendrel::readDocument(std::filesystem::path(in).filename().string(), read.value().text);
    double readMs = msSince(t0);
    if (!doc.store) { std::fprintf(stderr, "%s\n", doc.error->text().c_str()); return 1; }
    read.value().text.reset();
    unsigned long long rssBeforeSave = peakRss();

    // A few edits spread over the document: the first, a middle and the last record.
    zendrel::DocumentStore& store = *doc.store;
    zendrel::EditJournal journal(store);
    auto records = store.member(store.root(), "records");
    if (!records) { std::fprintf(stderr, "expected a \"records\" array\n"); return 1; }
    std::size_t n = store.size(*records);
    for (std::size_t i : {std::size_t(0), n / 2, n - 1}) {
        using zendrel::PathSegment;
        zendrel::Path path{PathSegment::ofKey("records"), PathSegment::ofIndex(i), PathSegment::ofKey("quantity")};
        journal.commit(path, "4242");
    }

    auto t1 = Clock::now();
    zendrel::SaveReply reply = zendrel::spliceEntries({store.textBuffer(), journal.entries()});
    double spliceMs = msSince(t1);
    if (!reply.ok) { std::fprintf(stderr, "%s\n", reply.error.c_str()); return 1; }
    auto t2 = Clock::now();
    auto written = zendrel::files::writeDoc(out, reply.text->view(), std::nullopt);
    double writeMs = msSince(t2);
    if (!written) { std::fprintf(stderr, "%s\n", written.error().c_str()); return 2; }
    unsigned long long rssAfterSave = peakRss();

    std::size_t bytes = store.text().size();
    std::printf("save_bench %s bytes=%zu read_ms=%.0f splice_ms=%.0f write_ms=%.0f save_vs_read=%.2f "
                "peak_before_save=%llu peak_after_save=%llu added_by_save=%.2fx_file\n",
                std::filesystem::path(in).filename().c_str(), bytes, readMs, spliceMs, writeMs,
                (spliceMs + writeMs) / readMs, rssBeforeSave, rssAfterSave,
                double(rssAfterSave - rssBeforeSave) / double(bytes));
    return 0;
}
