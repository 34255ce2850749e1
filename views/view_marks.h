#pragma once
// What search, query and validation mark in a document's views: the shared, immutable result
// sets by NodeId and the current match and problem. Views look a drawn value up here when they
// paint, so a new result, a step to a match or a new current problem repaints without building
// the display list again.

#include "analysis/validation/validation_result.h"
#include "core/document_store.h"
#include "find/match_set.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zendrel {

// Marks from search, query and validation, and the row selection.
enum BoxMark : std::uint16_t {
    MarkHit = 1 << 0,
    MarkDim = 1 << 1,
    MarkCurrent = 1 << 2,
    MarkInvalid = 1 << 3,
    MarkInvalidAncestor = 1 << 4,
    MarkCurrentProblem = 1 << 5,
    MarkSelected = 1 << 6,
};

using ValidationResultPtr = std::shared_ptr<const ValidationResult>;

struct ViewMarks {
    MatchSetPtr matches;                 // the search or query result whose matches are marked
    std::optional<NodeId> currentMatch;
    ValidationResultPtr problems;        // values in error and their ancestors
    std::optional<NodeId> currentProblem;

    // MarkHit, MarkCurrent, MarkInvalid or MarkInvalidAncestor, MarkCurrentProblem of a value.
    std::uint16_t marksOf(NodeId node) const;
    // The messages of the problems of a value joined with line breaks; empty when it has none.
    std::string problemMessages(NodeId node) const;
};

} // namespace zendrel
