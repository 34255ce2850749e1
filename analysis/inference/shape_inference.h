#pragma once
// Shape inference: one walk over a value that merges all elements of every array into one item
// shape and records, per shape path, the kinds seen, which members every object has and whether
// all numbers are integers; then the merged shape as a tree of shape nodes. Hard limits keep a
// huge subtree quick; a cut walk marks the result truncated.

#include "core/document_store.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zendrel {

struct InferenceLimits {
    std::size_t maxNodes = 5'000'000; // values visited
    std::size_t maxPaths = 50'000;    // distinct shape paths with statistics
    std::size_t maxDepth = 64;        // the value given has depth 0
};

struct ShapeNode {
    enum class Kind { Unknown, Scalar, Array, Object, Union };
    Kind kind = Kind::Unknown;
    bool nullable = false;                // null was seen beside other kinds
    std::vector<std::string> types;       // Scalar: "string", "number", "integer", "boolean", or only "null"
    bool hasItems = false;                // Array: children[0] is the item shape
    std::vector<std::string> keys;        // Object: property keys (WTF-8), in order first seen
    std::vector<bool> required;           // Object: per property
    std::vector<ShapeNode> children;      // Array items, Object property shapes, Union options
};

struct InferenceResult {
    ShapeNode root;
    bool truncated = false;
};

// Walks with an explicit stack; the merged tree is at most maxDepth + 1 levels deep.
InferenceResult inferShape(const DocumentStore& store, NodeId value, const InferenceLimits& limits = {});

} // namespace zendrel
