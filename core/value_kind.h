#pragma once
// The six value kinds of the document model and their exact names.

#include <cstdint>
#include <string_view>

namespace zendrel {

enum class ValueKind : std::uint8_t { Object, Array, String, Number, Boolean, Null };

std::string_view kindName(ValueKind kind); // "object", "array", "string", ...

inline bool isContainer(ValueKind k) { return k == ValueKind::Object || k == ValueKind::Array; }
inline bool isScalar(ValueKind k) { return !isContainer(k); }

} // namespace zendrel
