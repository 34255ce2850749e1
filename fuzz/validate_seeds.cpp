// Writes the seed corpus of validate_fuzzer: one file per test of the official JSON Schema suite,
// the group's schema and the test's instance as JSON text separated by a NUL byte.
//
//   validate_seeds SUITE_DIR OUT_DIR

#include "core/read_document.h"
#include "core/text_forms.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace zendrel;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: validate_seeds SUITE_DIR OUT_DIR\n");
        return 64;
    }
    fs::create_directories(argv[2]);
    int written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(argv[1])) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        ReadResult suite = readDocument("suite.json", text.str());
        if (!suite.store || suite.store->kind(suite.store->root()) != ValueKind::Array) continue;
        const DocumentStore& s = *suite.store;
        for (std::size_t g = 0; g < s.size(s.root()); ++g) {
            NodeId group = s.child(s.root(), g);
            auto schema = s.member(group, "schema");
            auto tests = s.member(group, "tests");
            if (!schema || !tests) continue;
            for (std::size_t t = 0; t < s.size(*tests); ++t) {
                auto instance = s.member(s.child(*tests, t), "data");
                if (!instance) continue;
                std::string seed = jsonText(s, *schema);
                seed += '\0';
                seed += jsonText(s, *instance);
                std::ofstream(fs::path(argv[2]) / ("suite-" + std::to_string(written++) + ".bin"), std::ios::binary) << seed;
            }
        }
    }
    std::fprintf(stderr, "%d seeds\n", written);
    return 0;
}
