// libFuzzer target: the save splice. The input is a document, then (after a NUL byte) the bytes
// that choose edits of its scalar values. The spliced text must read back with exactly the
// edited values changed, and its tokens must be the old ones except the edited values'.

#include "fuzz_values.h"

#include "core/read_document.h"
#include "core/save_splice.h"
#include "core/tolerant_scanner.h"
#include "core/utf8_validate.h"

#include <cstring>
#include <map>
#include <vector>

using namespace zendrel;
using fuzz::check;

namespace {

struct ScalarAt {
    Path path;
    Scalar value;
};

// The scalars of the document with their Paths (up to caps on count and depth: copying Paths
// down a deep document would cost the square of its depth), walked with an explicit stack.
std::vector<ScalarAt> scalarsOf(const DocumentStore& store)
{
    std::vector<ScalarAt> found;
    std::vector<std::pair<NodeId, Path>> stack{{store.root(), {}}};
    while (!stack.empty() && found.size() < 2048) {
        auto [node, path] = std::move(stack.back());
        stack.pop_back();
        if (!store.isContainer(node)) {
            found.push_back({path, store.scalar(node)});
            continue;
        }
        if (path.size() >= 64)
            continue;
        const bool object = store.kind(node) == ValueKind::Object;
        for (std::size_t i = store.size(node); i-- > 0;) {
            NodeId child = store.child(node, i);
            Path childPath = path;
            childPath.push_back(object ? PathSegment::ofKey(std::string(store.key(child))) : PathSegment::ofIndex(i));
            stack.emplace_back(child, std::move(childPath));
        }
    }
    return found;
}

std::vector<Token> tokensOf(std::string_view text)
{
    std::vector<Token> tokens;
    TolerantScanner scanner(text);
    for (Token t = scanner.next(); t.kind != TokenKind::EndOfText; t = scanner.next())
        tokens.push_back(t);
    return tokens;
}

bool isValueToken(TokenKind kind)
{
    return kind == TokenKind::String || kind == TokenKind::Number || kind == TokenKind::True
        || kind == TokenKind::False || kind == TokenKind::Null;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::uint8_t* cut = static_cast<const std::uint8_t*>(std::memchr(bytes, 0, size));
    const std::string_view text(reinterpret_cast<const char*>(bytes), cut ? std::size_t(cut - bytes) : size);
    if (!isValidUtf8(text))
        return 0;
    const ReadResult read = readDocument("d.json", text);
    if (!read.store)
        return 0;
    const DocumentStore& store = *read.store;
    const std::vector<ScalarAt> scalars = scalarsOf(store);

    // Edits of distinct scalars, in the order the fuzzer picks them.
    FuzzedDataProvider data(cut ? cut + 1 : bytes + size, cut ? size - std::size_t(cut + 1 - bytes) : 0);
    SaveRequest request{read.store->textBuffer(), {}};
    std::map<std::size_t, Scalar> edited;
    std::size_t wanted = scalars.empty() ? 0 : data.ConsumeIntegralInRange<std::size_t>(0, 8);
    for (std::size_t i = 0; i < wanted && data.remaining_bytes() > 0; ++i) {
        std::size_t which = data.ConsumeIntegralInRange<std::size_t>(0, scalars.size() - 1);
        if (edited.count(which) || scalars[which].path.empty())
            continue;
        Scalar value = fuzz::drawScalar(data);
        edited.emplace(which, value);
        request.entries.push_back({scalars[which].path, value});
    }

    const SaveReply reply = spliceEntries(request);
    check(reply.ok, "every scalar of a valid document can be saved");
    const std::string_view saved = reply.text->view();
    if (edited.empty())
        check(saved == text, "no edit, no change");
    check(isValidUtf8(saved), "the saved text is UTF-8");

    const ReadResult again = readDocument("d.json", saved);
    check(again.store.has_value(), "the saved text reads");
    check(again.store->valueCount() == store.valueCount(), "the same number of values");
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        std::optional<NodeId> node = again.store->valueAt(scalars[i].path);
        check(node.has_value(), "every value is where it was");
        auto edit = edited.find(i);
        const Scalar& expected = edit == edited.end() ? scalars[i].value : edit->second;
        check(again.store->scalar(*node).sameValue(expected), "edited values changed, the others did not");
    }

    // Only value tokens may differ, and no more of them than there were edits.
    const std::vector<Token> before = tokensOf(text), after = tokensOf(saved);
    check(before.size() == after.size(), "the same tokens");
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i].raw(text) == after[i].raw(saved))
            continue;
        check(isValueToken(before[i].kind) && isValueToken(after[i].kind), "only values change");
        ++changed;
    }
    check(changed <= edited.size(), "no more changes than edits");
    return 0;
}
