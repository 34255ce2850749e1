#pragma once
// The skeleton of a document: its field paths with their JSON types, array lengths and a few
// sample values, cut to fixed limits, and its text, which is all the AI features ever send to
// the model about a document. Bounded by construction, so it is computed in one go.

#include "core/document_store.h"
#include "core/value_kind.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zendrel::ai {

inline constexpr std::size_t kSamplesPerField = 3;
inline constexpr std::size_t kSampleLength = 40;      // UTF-16 code units before a sample is cut
inline constexpr std::size_t kSkeletonFields = 200;
inline constexpr std::size_t kSkeletonDepth = 13;     // deepest level recorded
inline constexpr std::size_t kArrayScan = 50;         // elements visited per array
inline constexpr std::size_t kSkeletonTextSize = 8192; // UTF-16 code units before the text is cut
// Values visited at most, and bytes of field path text kept at most: past either the walk stops
// with the truncated flag, so no document (a map of a million keys, keys of megabytes) can
// hold the window; no ordinary document comes near them.
inline constexpr std::size_t kSkeletonVisitBudget = 200000;
inline constexpr std::size_t kSkeletonPathBytes = 1 << 20;

struct SkeletonField {
    std::string path;                // WTF-8, keys as they are
    std::vector<ValueKind> types;    // each once, in first-met order
    std::vector<std::string> samples; // distinct sample texts, first-met order
    std::optional<std::size_t> arrayLength; // of the last array met here
};

struct Skeleton {
    ValueKind rootType = ValueKind::Null;
    std::vector<SkeletonField> fields; // in the order their paths were first met
    bool truncated = false;
};

// "null", "array", "object", "string", "number" or "boolean".
std::string_view typeName(ValueKind kind);

// The JSON text of a scalar, with U+2028 and U+2029 escaped too (no sample can break a line
// of the prompt), cut to its first 40 UTF-16 code units followed by "…" when longer (one unit
// earlier where the cut would split a surrogate pair). Costs O(40) whatever the string's length.
std::string sampleText(const DocumentStore& store, NodeId scalar);

// The skeleton of the value at `root`; `visitBudget` is for tests.
Skeleton skeletonOf(const DocumentStore& store, NodeId root, std::size_t visitBudget = kSkeletonVisitBudget);

// "root: {type}", one line per field, the truncation line, joined with line feeds; cut to
// 8192 code units with a final "\n…(truncated)". Control characters, U+2028, U+2029 and lone
// surrogates of keys are written as JSON escapes, so no key can start a line of its own.
std::string skeletonText(const Skeleton& skeleton);

} // namespace zendrel::ai
