#pragma once
// Equality of JSON values as JSON Schema compares them (`const`, `enum`, `uniqueItems`): numbers
// by numeric value, strings by their code units, arrays element by element, objects by their
// members whatever their order. The two values may live in different stores.

#include "core/document_store.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace zendrel {

// Walks with an explicit stack. When `cancel` becomes true the walk stops early and answers
// false; the caller checks the flag.
bool equalValues(const DocumentStore& a, NodeId x, const DocumentStore& b, NodeId y,
                 const std::atomic<bool>* cancel = nullptr);

// Equal values have equal hashes.
std::uint64_t valueHash(const DocumentStore& store, NodeId node, const std::atomic<bool>* cancel = nullptr);
std::uint64_t stringValueHash(std::string_view wtf8);

} // namespace zendrel
