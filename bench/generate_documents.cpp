// Writes realistic benchmark documents of about a given size: a JSON export (a root object with
// an array of records holding nested objects, short arrays, numbers, booleans, nulls and strings
// with escapes and non-ASCII text) or a JSON Lines log. Deterministic for a given seed.
//
//   generate_documents json  OUT.json  SIZE_MB
//   generate_documents jsonl OUT.jsonl SIZE_MB

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Xorshift generator: the three shift-and-xor steps scramble the 64-bit state in place, and the
// new state is also the output, so a zero state would stay zero forever.
struct Random {
    std::uint64_t state;
    std::uint64_t next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
    // Maps a draw onto 0..n-1 by remainder, so n must not be zero; below(6), for example, picks an
    // index into the six-entry tables.
    std::uint64_t below(std::uint64_t n) { return next() % n; }
    // Keeps the top 53 bits and divides by 2^53, giving a value in [0, 1); the price uses unit() *
    // 500, so it lies in [0, 500).
    double unit() { return double(next() >> 11) / double(1ull << 53); }
};

// appendRecord takes the address city from entries 8 to 15, the non-ASCII ones, so reordering or
// inserting words changes which names it can pick.
const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "order", "shipment", "customer", "invoice",
                              "Zürich", "São Paulo", "Kraków", "東京", "Ελλάδα", "naïve", "café", "smörgåsbord",
                              "status", "pending", "delivered", "returned", "warehouse", "priority"};
// "info" appears three times, so below(6) picks it half the time.
const char* const kLevels[] = {"debug", "info", "info", "info", "warn", "error"};
const char* const kServices[] = {"api", "billing", "auth", "search", "worker", "gateway"};

// Appends count words separated by single spaces; a count of zero appends nothing.
void appendWords(std::string& out, Random& r, int count)
{
    for (int i = 0; i < count; ++i) {
        if (i) out += ' ';
        out += kWords[r.below(sizeof kWords / sizeof *kWords)];
    }
}

void appendNote(std::string& out, Random& r)
{
    out += '"';
    appendWords(out, r, 2 + int(r.below(6)));
    switch (r.below(5)) {
    case 0: out += " \\\"quoted\\\""; break;
    case 1: out += "\\nsecond line\\ttabbed"; break;
    case 2: out += " path C:\\\\data\\\\file.txt"; break;
    case 3: out += " \\u00e9t\\u00e9 \\ud83d\\ude00"; break;
    default: break;
    }
    out += '"';
}

// Appends one record object with no separator; main writes the ",\n" and indent between records.
void appendRecord(std::string& out, Random& r, std::uint64_t id)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "{\"id\":%llu,\"sku\":\"SKU-%06llu\",\"price\":%.2f,\"quantity\":%llu,",
                  (unsigned long long)id, (unsigned long long)r.below(1000000), r.unit() * 500,
                  (unsigned long long)r.below(50));
    out += buffer;
    out += "\"active\":";
    out += r.below(2) ? "true" : "false";
    out += ",\"discount\":";
    // About one record in three gets a null discount, otherwise a three-decimal fraction.
    if (r.below(3) == 0) out += "null";
    else { std::snprintf(buffer, sizeof buffer, "%.3f", r.unit()); out += buffer; }
    out += ",\"customer\":{\"name\":\"";
    appendWords(out, r, 2);
    // Age is 18 to 87, the city comes from the non-ASCII entries 8 to 15, and the zip is
    // zero-padded to five digits (0 to 99998).
    std::snprintf(buffer, sizeof buffer, "\",\"age\":%llu,\"address\":{\"city\":\"%s\",\"zip\":\"%05llu\"}},",
                  (unsigned long long)(18 + r.below(70)), kWords[8 + r.below(8)], (unsigned long long)r.below(99999));
    out += buffer;
    out += "\"tags\":[";
    // n is drawn once in the initializer, so a record holds 0 to 3 tags.
    for (std::uint64_t t = 0, n = r.below(4); t < n; ++t) {
        if (t) out += ',';
        out += '"';
        out += kWords[r.below(sizeof kWords / sizeof *kWords)];
        out += '"';
    }
    out += "],\"scores\":[";
    for (int t = 0; t < 3; ++t) {
        // Each score lies in -100000..99999; only the first is written without a leading comma.
        std::snprintf(buffer, sizeof buffer, "%s%lld", t ? "," : "", (long long)r.below(200000) - 100000);
        out += buffer;
    }
    out += "],\"note\":";
    appendNote(out, r);
    out += '}';
}

// Appends one newline-terminated log object; n is the request id and also sets the day as 1 + (n /
// 4000000) % 28, so n = 9,000,000 gives day 3.
void appendLogLine(std::string& out, Random& r, std::uint64_t n)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer,
                  "{\"ts\":\"2026-03-%02llu T%02llu:%02llu:%02llu.%03lluZ\",\"level\":\"%s\",\"service\":\"%s\","
                  "\"request\":{\"id\":\"req-%010llu\",\"method\":\"%s\",\"path\":\"/v1/items/%llu\",\"status\":%llu,"
                  "\"duration_ms\":%.3f},\"user\":",
                  (unsigned long long)(1 + n / 4000000 % 28), (unsigned long long)r.below(24),
                  (unsigned long long)r.below(60), (unsigned long long)r.below(60), (unsigned long long)r.below(1000),
                  kLevels[r.below(6)], kServices[r.below(6)], (unsigned long long)n, r.below(4) ? "GET" : "POST",
                  (unsigned long long)r.below(100000), (unsigned long long)(r.below(10) ? 200 : 500), r.unit() * 900);
    out += buffer;
    // One user in five is null.
    if (r.below(5) == 0) out += "null";
    else { out += "{\"id\":"; out += std::to_string(r.below(1000000)); out += ",\"name\":\""; appendWords(out, r, 2); out += "\"}"; }
    out += ",\"message\":";
    appendNote(out, r);
    out += "}\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[1], "json") != 0 && std::strcmp(argv[1], "jsonl") != 0)) {
        std::fprintf(stderr, "usage: generate_documents json|jsonl OUT SIZE_MB\n");
        return 64;
    }
    bool lines = std::strcmp(argv[1], "jsonl") == 0;
    // Megabytes become bytes by shifting left 20; an unparsable size gives 0, which still writes
    // the JSON header and footer.
    std::uint64_t target = std::strtoull(argv[3], nullptr, 10) << 20;
    std::FILE* file = std::fopen(argv[2], "wb");
    if (!file) { std::perror(argv[2]); return 1; }
    // A fixed seed makes every run produce the same bytes.
    Random r{0x9E3779B97F4A7C15ull};
    std::string chunk;
    std::uint64_t written = 0, n = 0;
    // The header goes into the first chunk, so it counts toward the target.
    if (!lines) { chunk = "{\"exported\":\"2026-03-01\",\"source\":\"bench\",\"records\":[\n"; }
    // Stops once written plus buffered bytes reach the target, so the file overshoots by at most
    // one item plus the footer.
    while (written + chunk.size() < target) {
        if (lines) appendLogLine(chunk, r, n);
        else { if (n) chunk += ",\n"; chunk += "  "; appendRecord(chunk, r, n); }
        ++n;
        // Flushing each time the buffer passes 1 MiB bounds memory; written adds what fwrite
        // reports, not what was asked.
        if (chunk.size() > (1 << 20)) {
            written += std::fwrite(chunk.data(), 1, chunk.size(), file);
            chunk.clear();
        }
    }
    // The footer records n, the number of records appended.
    if (!lines) chunk += "\n],\"count\":" + std::to_string(n) + "}\n";
    written += std::fwrite(chunk.data(), 1, chunk.size(), file);
    // Buffered data is only flushed at close, so a failing fclose is reported as an error.
    if (std::fclose(file) != 0) { std::perror(argv[2]); return 1; }
    std::fprintf(stderr, "%s: %llu bytes, %llu %s\n", argv[2], (unsigned long long)written, (unsigned long long)n,
                 lines ? "lines" : "records");
    return 0;
}
