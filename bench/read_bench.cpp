// Times one reader on one file in this process and prints one line of figures, so each reader's
// peak memory is its own: read_bench zendrel|rapidjson|simdjson FILE
//
// For every reader the file is first read whole into memory (the I/O, timed apart); the parse
// time then covers what the reader does with the text: for Zendrel the strict UTF-8 check and
// read document, for RapidJSON its DOM parse, for simdjson its DOM parse (UTF-8 check included).

#include "core/read_document.h"
#include "core/utf8_validate.h"
#include "host/document_files.h"

#include "bench_clock.h"

#include <rapidjson/document.h>
#include <simdjson.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using zendrel::bench::Clock;
using zendrel::bench::msSince;
using zendrel::bench::peakRss;

void report(const char* reader, const std::string& file, std::size_t bytes, std::size_t values, double ioMs, double parseMs)
{
    std::printf("%-10s %-28s bytes=%zu values=%zu io_ms=%.0f parse_ms=%.0f parse_MBps=%.0f peak_rss=%llu ratio=%.2f\n",
                reader, std::filesystem::path(file).filename().c_str(), bytes, values, ioMs, parseMs,
                bytes / 1048576.0 / (parseMs / 1000.0), peakRss(), double(peakRss()) / double(bytes));
}

int runZendrel(const std::string& file)
{
    // The application's own read: one buffer, then the UTF-8 check (both inside readDoc).
    auto t0 = Clock::now();
    auto read = zendrel::files::readDoc(std::filesystem::absolute(file).string());
    double total = msSince(t0);
    if (!read) { std::fprintf(stderr, "%s\n", read.error().c_str()); return 1; }
    // Time the UTF-8 check alone so it can be moved from the I/O figure to the parse figure.
    auto tv = Clock::now();
    bool valid = zendrel::isValidUtf8(read.value().text->view());
    double validateMs = msSince(tv);
    auto t1 = Clock::now();
    zendrel::ReadResult result = zendrel::readDocument(std::filesystem::path(file).filename().string(), read.value().text);
    double parseMs = msSince(t1);
    if (!valid || !result.store) { std::fprintf(stderr, "read failed\n"); return 1; }
    report("zendrel", file, read.value().text->size(), result.store->valueCount(), total - validateMs, parseMs + validateMs);
    return 0;
}

zendrel::Text slurp(const std::string& file)
{
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return nullptr;
    std::size_t size = std::filesystem::file_size(file);
    auto buffer = zendrel::TextBuffer::allocate(size);
    std::size_t got = std::fread(buffer->data(), 1, size, f);
    std::fclose(f);
    buffer->truncate(got);
    return buffer;
}

int runRapidJson(const std::string& file, bool lines)
{
    auto t0 = Clock::now();
    zendrel::Text text = slurp(file);
    double ioMs = msSince(t0);
    if (!text) return 1;
    auto t1 = Clock::now();
    std::size_t values = 0;
    rapidjson::Document doc;
    if (lines) {
        // One DOM holding every line, as a viewer must keep them all.
        doc.SetArray();
        std::string_view view = text->view();
        for (std::size_t pos = 0; pos < view.size();) {
            std::size_t lf = view.find('\n', pos);
            if (lf == std::string_view::npos) lf = view.size();
            if (lf > pos) {
                rapidjson::Document line(&doc.GetAllocator());
                line.Parse(view.data() + pos, lf - pos);
                if (line.HasParseError()) return 1;
                doc.PushBack(rapidjson::Value(line, doc.GetAllocator()).Move(), doc.GetAllocator());
                ++values;
            }
            pos = lf + 1;
        }
    } else {
        doc.Parse(text->data(), text->size());
        if (doc.HasParseError()) return 1;
    }
    double parseMs = msSince(t1);
    report("rapidjson", file, text->size(), values, ioMs, parseMs);
    return 0;
}

int runSimdJson(const std::string& file, bool lines)
{
    auto t0 = Clock::now();
    simdjson::padded_string text;
    if (simdjson::padded_string::load(file).get(text)) return 1;
    double ioMs = msSince(t0);
    auto t1 = Clock::now();
    std::size_t values = 0;
    simdjson::dom::parser parser;
    if (lines) {
        // parse_many reuses one document; keep nothing, which flatters simdjson's memory.
        simdjson::dom::document_stream stream;
        if (parser.parse_many(text).get(stream)) return 1;
        for (auto doc : stream) { if (doc.error()) return 1; ++values; }
    } else {
        simdjson::dom::element root;
        if (parser.parse(text).get(root)) return 1;
    }
    double parseMs = msSince(t1);
    report("simdjson", file, text.size(), values, ioMs, parseMs);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) { std::fprintf(stderr, "usage: read_bench zendrel|rapidjson|simdjson FILE\n"); return 64; }
    std::string reader = argv[1], file = argv[2];
    bool lines = file.ends_with(".jsonl") || file.ends_with(".ndjson");
    if (reader == "zendrel") return runZendrel(file);
    if (reader == "rapidjson") return runRapidJson(file, lines);
    if (reader == "simdjson") return runSimdJson(file, lines);
    return 64;
}
