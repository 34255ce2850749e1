#pragma once
// The facts inventory of a document, computed locally over every value up to a limit: root
// kind, top-level keys, arrays and their sizes, distinct field paths, depth and numeric fields,
// and its text. The walk is resumable: it runs in short slices between which the window stays
// responsive, over a stable document that edits made between slices do not change, and is
// dropped by destroying it.

#include "core/document_store.h"
#include "core/resumable_run.h"
#include "core/stable_document.h"
#include "core/value_kind.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zendrel::ai {

inline constexpr std::size_t kFactsMaxPaths = 50000;
inline constexpr std::size_t kFactsMaxValues = 5000000;
inline constexpr std::size_t kFactsPauseInterval = 4096; // values between pause points
inline constexpr std::size_t kFactsTopLevelKeys = 200;
inline constexpr std::chrono::milliseconds kFactsSlice{12};
// Bytes of field path text kept at most: a small, very deep document has paths of quadratic
// total length. Past it the walk goes on without new paths, as past kFactsMaxPaths.
inline constexpr std::size_t kFactsPathBytes = 16 << 20;

struct FactsCollection {
    std::string path; // empty for the root
    std::uint64_t count = 0;
    std::uint64_t minLength = 0;
    std::uint64_t maxLength = 0;
};

struct FactsInventory {
    ValueKind rootKind = ValueKind::Null;
    std::vector<std::string> topLevelKeys;     // first 200 of a root object, in key order
    std::vector<FactsCollection> collections;  // paths where an array was met, first-met order
    std::size_t fieldCount = 0;                // field paths other than the root's
    std::size_t maxDepth = 0;
    std::string deepestPath;
    std::vector<std::string> numericPaths;     // sorted by UTF-16 code units
    std::array<std::size_t, 6> typeTally{};    // field paths (root excluded) per ValueKind
    bool complete = true;
};

class FactsWalk;

class FactsRun : public ResumableRun {
public:
    // Starts the walk at the document's root. The run holds the document until it has finished.
    explicit FactsRun(StableDocument document);
    ~FactsRun() override;
    FactsRun(const FactsRun&) = delete;
    FactsRun& operator=(const FactsRun&) = delete;

    // Advances from pause point to pause point until the walk has finished or `deadline` has
    // passed; true once it has finished.
    bool step(RunClock::time_point deadline) override;
    // Advances to the next pause point (4096 values) or the end; true once finished.
    bool advance();
    bool done() const override { return finished(); }
    bool finished() const;
    // Values visited, out of the document's values up to the walk's limit (a walk from the root).
    RunProgress progress() const override;
    std::size_t visitedValues() const;

    // The inventory; call once finished.
    const FactsInventory& result() const { return *m_result; }

private:
    StableDocument m_document;
    std::unique_ptr<FactsWalk> m_walk;
    std::optional<FactsInventory> m_result;
    std::size_t m_visited = 0;
    std::uint64_t m_total = 0;
};

// Runs the whole walk at once.
FactsInventory factsOf(const DocumentStore& store, NodeId root);

// The lines shown to the user: root, collections (first 12), fields, numeric fields and, when
// the walk stopped early, a note; joined with line feeds.
std::string factsText(const FactsInventory& facts);

} // namespace zendrel::ai
