/*
 * Builds JSON text for the grid benchmarks and screenshots: records() generates a root object with
 * a records table followed by a small config, deepConfig() returns one fixed nested document, and
 * benchDocument() reads a file or generates records(23000) and parses it. Every value in records()
 * derives from the row index, so the output is identical on every run, and benchDocument keeps the
 * text and name beside the parsed store so callers can compare sizes.
 */
#include "sample_documents.h"

#include "core/read_document.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace zendrel::samples {

namespace {

// Rows cycle through these with i % size, so the names and cities repeat every 6 and 8 rows.
constexpr std::array<const char*, 8> kCities = {"Lisbon", "Kraków", "Osaka", "Recife", "Tromsø", "Nairobi", "Québec", "Perth"};
constexpr std::array<const char*, 6> kNames = {"Ada Lovelace", "Grace Hopper", "Alan Turing", "Edsger Dijkstra",
                                               "Barbara Liskov", "Donald Knuth"};

} // namespace

// Row i = 3, for example, gives id 4, name "Edsger Dijkstra #3", active false (3 % 3 == 0), score
// 111.3, no email (3 % 7 == 3), tags t3 and g0, and city Recife with zip 10003.
std::string records(int rows)
{
    std::string json = R"({"version":3,"generated":"2026-12-16T10:00:00Z","records":[)";
    for (int i = 0; i < rows; ++i) {
        if (i)
            json += ',';
        json += R"({"id":)" + std::to_string(i + 1);
        json += R"(,"name":")" + std::string(kNames[std::size_t(i) % kNames.size()]) + " #" + std::to_string(i) + '"';
        json += R"(,"active":)" + std::string(i % 3 ? "true" : "false");
        json += R"(,"score":)" + std::to_string((i * 37) % 1000) + "." + std::to_string(i % 10);
        // One row in seven omits email, so the table has a column missing from some rows.
        if (i % 7 != 3)
            json += R"(,"email":"user)" + std::to_string(i) + R"(@example.org")";
        json += R"(,"tags":["t)" + std::to_string(i % 5) + R"(","g)" + std::to_string(i % 3) + R"("])";
        json += R"(,"address":{"city":")" + std::string(kCities[std::size_t(i) % kCities.size()]) + R"(","zip":)";
        // Every eleventh row, starting at row 0, has a null zip.
        json += (i % 11 == 0) ? "null" : std::to_string(10000 + i % 89999);
        json += "}}";
    }
    json += R"(],"config":{"retries":3,"timeout":12.5,"endpoints":["https://a.example","https://b.example"]}})";
    return json;
}

std::string deepConfig()
{
    // Holds an empty object and array, a matrix of arrays, an escaped newline, a non-ASCII key and
    // a long note for cut-off previews.
    return R"({"service":{"name":"billing","replicas":3,"image":{"repository":"registry.example/billing","tag":"1.14.2","pullPolicy":"IfNotPresent"},
"resources":{"limits":{"cpu":"500m","memory":"512Mi"},"requests":{"cpu":"250m","memory":"256Mi"}},
"env":[{"name":"DB_HOST","value":"db.internal"},{"name":"DB_PORT","value":"5432"},{"name":"FEATURE_FLAGS","value":"a,b,c"}],
"probes":{"liveness":{"path":"/healthz","periodSeconds":10,"failureThreshold":3},"readiness":{"path":"/ready","periodSeconds":5}}},
"database":{"primary":{"host":"db-1.internal","port":5432,"ssl":true,"pool":{"min":2,"max":20,"idleTimeout":null}},
"replicas":[{"host":"db-2.internal","lag":0.25},{"host":"db-3.internal","lag":1.5,"note":"a rather long note on this replica that keeps going so that the preview has to be cut with an ellipsis somewhere"}]},
"matrix":[[1,2,3],[4,5,6],[7,8,9]],"empty":{},"nothing":[],"description":"Line one\nLine two","ünïcödé key":"värde 😀"})";
}

BenchDocument benchDocument(int argc, char** argv)
{
    BenchDocument doc{{}, "generated.json", std::nullopt};
    if (argc > 1) {
        // An unreadable file leaves the text empty.
        std::ifstream in(argv[1], std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        doc.text = buffer.str();
        doc.name = argv[1];
    } else {
        doc.text = records(23000);
    }
    // Parses under doc.name, so a given file's own name reaches readDocument.
    ReadResult result = readDocument(doc.name, std::string_view(doc.text));
    if (result.store)
        doc.store = std::move(*result.store);
    else
        std::fprintf(stderr, "document does not parse\n");
    // Prints even on failure, reporting 0 values when the store is empty.
    std::printf("document: %zu bytes, %zu values\n", doc.text.size(), doc.store ? doc.store->valueCount() : 0);
    return doc;
}

} // namespace zendrel::samples
