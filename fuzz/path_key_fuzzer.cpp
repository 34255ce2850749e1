// libFuzzer target: path keys. Every Path's key is UTF-8 JSON that reads back as that Path,
// and any text that reads as a path key reads the same after a round through its key.

#include "fuzz_values.h"

#include "core/path.h"
#include "core/read_document.h"
#include "core/utf8_validate.h"

using namespace zendrel;
using fuzz::check;

namespace {

Path drawPath(FuzzedDataProvider& data)
{
    Path path;
    std::size_t length = data.ConsumeIntegralInRange<std::size_t>(0, 6);
    for (std::size_t i = 0; i < length && data.remaining_bytes() > 0; ++i) {
        if (data.ConsumeBool())
            path.push_back(PathSegment::ofIndex(data.ConsumeBool() ? data.ConsumeIntegralInRange<std::uint64_t>(0, 9999)
                                                                   : data.ConsumeIntegral<std::uint64_t>()));
        else
            path.push_back(PathSegment::ofKey(fuzz::drawText(data, 16)));
    }
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    // Any text offered as a key (text: zendrel-cli refuses arguments that are not UTF-8), a
    // Path read from it keeps its key.
    const std::string_view raw(reinterpret_cast<const char*>(bytes), size);
    if (std::optional<Path> read = isValidUtf8(raw) ? pathFromKey(raw) : std::nullopt) {
        const std::string key = pathKey(*read);
        const std::optional<Path> again = pathFromKey(key);
        check(again && *again == *read, "a read path key reads the same after a round");
    }

    FuzzedDataProvider data(bytes, size);
    const Path path = drawPath(data);
    const std::string key = pathKey(path);
    check(isValidUtf8(key), "a path key is UTF-8");
    const std::optional<Path> back = pathFromKey(key);
    check(back && *back == path, "a path key reads back as its Path");
    const ReadResult json = readDocument("k.json", key);
    check(json.store && json.store->kind(json.store->root()) == ValueKind::Array, "a path key is a JSON array");
    check(json.store->size(json.store->root()) == path.size(), "one element per segment");

    const std::vector<std::string> ancestors = ancestorKeys(path);
    check(ancestors.size() == path.size(), "one ancestor key per proper prefix");
    for (std::size_t i = 0; i < ancestors.size(); ++i)
        check(ancestors[i] == pathKey(Path(path.begin(), path.begin() + std::ptrdiff_t(i))), "ancestor keys are prefix keys");
    (void)displayPath(path);
    return 0;
}
