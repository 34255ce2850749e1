/*
 * Maps each value kind to its lowercase name, falling back to "null" for a value outside the enum.
 */
#include "core/value_kind.h"

namespace zendrel {

std::string_view kindName(ValueKind kind)
{
    switch (kind) {
    case ValueKind::Object: return "object";
    case ValueKind::Array: return "array";
    case ValueKind::String: return "string";
    case ValueKind::Number: return "number";
    case ValueKind::Boolean: return "boolean";
    case ValueKind::Null: return "null";
    }
    return "null";
}

} // namespace zendrel
