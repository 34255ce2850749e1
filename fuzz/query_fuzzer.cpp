// libFuzzer target: the query parser over arbitrary bytes (as UTF-8 and as UTF-16), then query
// and search runs on a small document, checked against the plain evaluations and against
// themselves stepped with other budgets.
//
// Input: QUERY, or QUERY "\0\0" DOCUMENT; without a document that reads, one of two built-in
// documents is used.

#include "fuzz_check.h"

#include "core/read_document.h"
#include "core/utf8_validate.h"
#include "core/wtf8.h"
#include "find/query_run.h"
#include "find/text_search.h"
#include "reference_find.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

using namespace zendrel;

namespace {

using fuzz::check;

// Picks one of two built-in documents by the parity of `which`, which the caller takes from the
// input size: size 4 gives the sample, size 5 the nested one. Both are function-local statics, so
// each is read once per process and then shared by every input.
const DocumentStore& builtIn(unsigned which)
{
    // The sample holds a key that is a digit ("0"), empty containers, null, true, a negative zero,
    // a number too large for a double (1e400) and a lone-surrogate string escape. The store is
    // moved out of the read result.
    static const DocumentStore sample = std::move(*readDocument("sample.json", std::string_view(
        R"({"a": {"x": 1, "status": "ok"}, "b": 2, "rows": [{"id": 1, "tag": "t", "status": "E"}, {"id": 5},)"
        R"( {"id": "7", "tags": ["x", "y"]}], "status": "top", "0": [[], {}, null, true, -0.0, 1e400, "\ud800"]})")).store);
    // The nested document repeats the key "a" at several depths, has an empty key, and has letters
    // whose lower case differs from their upper case.
    static const DocumentStore nested = std::move(*readDocument("nested.json", std::string_view(
        R"([{"a": {"a": [{"a": 1, "b": "A"}, {"b": [1, 2, {"a": "İΣ"}]}]}}, [[["a"]]], {"": {"K": "ok"}}])")).store);
    return which % 2 ? nested : sample;
}

void checkParseError(const QueryError& error, std::size_t units)
{
    check(!error.message.empty(), "an error has a message");
    // The column is 1-based and counted in UTF-16 units. It may be one past the last unit for an
    // error at the end: a 3-unit query allows columns 1 to 4.
    check(error.column >= 1 && error.column <= units + 1, "the error column lies within the query");
}

// Calls advance with the same budget until it reports the run finished, then takes the result.
// With a budget of 1 the run pauses after nearly every step.
MatchSetPtr stepWith(FindRun& run, std::size_t budget)
{
    while (!run.advance(budget)) {
    }
    return run.result();
}

std::vector<std::string> keysOf(const DocumentStore& store, const MatchSet& set)
{
    std::vector<std::string> keys;
    // Keys are kept in match order, so comparing two lists checks order as well as membership.
    for (NodeId m : set.matches()) keys.push_back(set.pathKey(store, m));
    return keys;
}

// What every match set holds to: distinct matches whose paths lead to them, the cap, and as
// ancestors exactly the values above the matches.
void checkMatchSet(const DocumentStore& store, const MatchSet& set)
{
    check(set.size() <= kMatchCap, "at most the cap");
    // The set may overflow only when it is exactly full.
    check(!set.overflow() || set.size() == kMatchCap, "overflow only at the cap");
    std::set<NodeId> seen, above;
    for (NodeId m : set.matches()) {
        check(seen.insert(m).second, "matches are distinct");
        check(set.isMatch(m), "a match is found by its node");
        const Path path = set.path(store, m);
        check(store.valueAt(path) == std::optional<NodeId>(m), "the path leads to the match");
        check(pathFromKey(set.pathKey(store, m)) == std::optional<Path>(path), "the key reads back");
        const std::vector<NodeId> chain = set.chain(m);
        // A chain holds one node per path segment plus the root.
        check(chain.size() == path.size() + 1 && chain.front() == store.root() && chain.back() == m,
              "the chain runs from the root to the match");
        for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
            check(set.isAncestor(chain[i]), "every value above a match is an ancestor");
            above.insert(chain[i]);
        }
    }
    // `above` counts distinct nodes, so a node above several matches, or a match above another, is
    // counted once.
    check(above.size() == set.ancestorCount(), "the ancestors are the values above the matches");
}

void runQuery(const DocumentStore& store, const ParsedQuery& query, unsigned budget)
{
    QueryRun whole(store, query);
    // The whole run is stepped with the default interval. The paused run below uses the tiny
    // budget and must give the same keys and work-item count. If it did not, pausing would be
    // redoing or skipping work.
    MatchSetPtr result = stepWith(whole, kPauseInterval);
    checkMatchSet(store, *result);
    QueryRun paused(store, query);
    check(keysOf(store, *stepWith(paused, budget)) == keysOf(store, *result), "pauses do not change a query's result");
    check(paused.workItems() == whole.workItems(), "each work item is counted once");
    reference::Result expected = reference::query(store, query, 200000);
    // The reference evaluation gives up beyond its step limit of 200000. The results are compared
    // only when it finishes.
    if (!expected.gaveUp) {
        check(keysOf(store, *result) == expected.keys, "the query run agrees with the plain evaluation");
        check(result->matches() == expected.nodes, "and so do its nodes");
        check(result->overflow() == expected.overflow, "overflow agrees");
    }
}

void runSearch(const DocumentStore& store, std::string_view needle, unsigned budget)
{
    SearchRun whole(store, needle);
    MatchSetPtr result = stepWith(whole, kPauseInterval);
    checkMatchSet(store, *result);
    SearchRun paused(store, needle);
    check(keysOf(store, *stepWith(paused, budget)) == keysOf(store, *result), "pauses do not change a search's result");
    reference::Result expected = reference::search(store, needle, 200000);
    if (!expected.gaveUp) check(keysOf(store, *result) == expected.keys, "the search run agrees with the plain search");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view text = input;
    // Defaults to a built-in document. The size picks which one.
    const DocumentStore* store = &builtIn(static_cast<unsigned>(size));
    // Owns a document read from the input, so it outlives the runs that use `store`.
    std::optional<DocumentStore> own;
    // The query is everything before the first two NUL bytes. The document is everything after
    // them.
    if (std::size_t cut = input.find(std::string_view("\0\0", 2)); cut != std::string_view::npos) {
        text = input.substr(0, cut);
        // Documents are read only after their UTF-8 is checked, as the file gateway does.
        std::string_view json = input.substr(cut + 2);
        // A document that is not valid UTF-8, or that fails to read, leaves the built-in document
        // in place.
        ReadResult read = isValidUtf8(json) ? readDocument("doc.json", json) : ReadResult{};
        if (read.store) {
            own = std::move(read.store);
            store = &*own;
        }
    }

    // As UTF-16 code units, two bytes each: lone surrogates and NULs in the query.
    std::u16string units;
    // Little-endian pairs: bytes 0x41 0x00 give u'A'. An odd trailing byte is dropped.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i]) | static_cast<unsigned char>(text[i + 1]) << 8));
    // For the UTF-16 parse, only a failure's error is checked.
    if (QueryParse wide = parseQuery(std::u16string_view(units)); !wide) checkParseError(wide.error(), units.size());

    // The budget runs from 1 to 7: size 10 gives 4.
    const unsigned budget = 1 + (size % 7);
    QueryParse parsed = parseQuery(text);
    std::optional<QueryError> checked = checkQuery(text);
    check(parsed.ok() == !checked, "checkQuery agrees with parseQuery");
    if (!parsed) {
        // The column is checked against the query's length in UTF-16 units, not in bytes.
        checkParseError(parsed.error(), wtf8::toUtf16(text).size());
        check(checked->message == parsed.error().message && checked->column == parsed.error().column, "same error");
    } else {
        runQuery(*store, parsed.value(), budget);
    }
    // Only short texts are also run as a search needle.
    if (text.size() <= 16) runSearch(*store, text, budget);
    return 0;
}
