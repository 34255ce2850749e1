// Reading input made to hurt the reader, each against a yardstick of the same size and shape
// measured in the same run:
//   hostile_bench keys [COUNT]          object keys crafted to collide in an unkeyed key table,
//                                       then as many random keys of the same length
//   hostile_bench string MB escaped|plain
//                                       one string of MB megabytes with one escape a third
//                                       into it, or none, against filling the text's fresh
//                                       memory (run each in its own process: the peak memory
//                                       is the process's)

#include "core/read_document.h"

#include "bench_clock.h"
#include "colliding_keys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using zendrel::bench::Clock;
using zendrel::bench::msSince;
using zendrel::bench::peakRss;

// Best of three reads of `text` as a .json document.
double bestReadMs(const zendrel::Text& text, std::size_t& values)
{
    double best = 1e300;
    for (int i = 0; i < 3; ++i) {
        auto start = Clock::now();
        zendrel::ReadResult read = zendrel::readDocument("bench.json", text);
        best = std::min(best, msSince(start));
        if (!read.store) { std::fprintf(stderr, "read failed\n"); std::exit(1); }
        values = read.store->valueCount();
    }
    return best;
}

int runKeys(std::size_t count)
{
    int bits = 1;
    while ((std::size_t(1) << bits) < 4 * count) ++bits; // covers every table size the keys reach
    double colliding = 0;
    for (bool crafted : {true, false}) {
        std::vector<std::string> keys = crafted ? zendrel::hostile::collidingKeys(count, bits)
                                                : zendrel::hostile::randomKeys(count);
        zendrel::Text text = zendrel::TextBuffer::fromString(zendrel::hostile::objectOfKeys(keys));
        std::size_t values = 0;
        double ms = bestReadMs(text, values);
        if (crafted) colliding = ms;
        std::printf("%-15s keys=%zu bytes=%zu read_ms=%.1f%s\n", crafted ? "colliding-keys" : "random-keys", count,
                    text->size(), ms, crafted ? "" : (" colliding/random=" + std::to_string(colliding / ms)).c_str());
    }
    return 0;
}

int runString(std::size_t megabytes, bool escaped)
{
    const std::size_t body = megabytes << 20;
    // The yardstick: what reading the text costs besides the disk, its fresh memory filled.
    auto fillStart = Clock::now();
    std::shared_ptr<zendrel::TextBuffer> buffer = zendrel::TextBuffer::allocate(body + 4);
    char* p = buffer->data();
    *p++ = '[';
    *p++ = '"';
    std::memset(p, 'a', body);
    if (escaped) std::memcpy(p + body / 3, "\\n", 2); // a third in: growing from there overshoots
    p += body;
    *p++ = '"';
    *p++ = ']';
    zendrel::Text text(buffer);
    double fillMs = msSince(fillStart);
    auto start = Clock::now();
    zendrel::ReadResult read = zendrel::readDocument("bench.json", text);
    double ms = msSince(start);
    if (!read.store) { std::fprintf(stderr, "read failed\n"); return 1; }
    std::printf("%-15s bytes=%zu text_fill_ms=%.0f read_ms=%.0f peak_rss=%llu peak/size=%.2f\n",
                escaped ? "escaped-string" : "plain-string", text->size(), fillMs, ms, peakRss(),
                double(peakRss()) / double(text->size()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "keys") return runKeys(argc > 2 ? std::stoul(argv[2]) : 80000);
    if (mode == "string" && argc > 3) return runString(std::stoul(argv[2]), std::string(argv[3]) == "escaped");
    std::fprintf(stderr, "usage: hostile_bench keys [COUNT] | hostile_bench string MB escaped|plain\n");
    return 64;
}
