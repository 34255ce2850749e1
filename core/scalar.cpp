/*
 * Compares two scalars by kind and value, ignoring the kept literal.
 */
#include "core/scalar.h"

namespace zendrel {

bool Scalar::sameValue(const Scalar& other) const
{
    if (kind != other.kind) return false;
    switch (kind) {
    case ValueKind::Number: return number == other.number; // 0 == -0
    case ValueKind::Boolean: return boolean == other.boolean;
    case ValueKind::String: return string == other.string;
    case ValueKind::Null: return true;
    // Containers never match, even two of the same kind.
    case ValueKind::Object:
    case ValueKind::Array: break;
    }
    return false;
}

} // namespace zendrel
