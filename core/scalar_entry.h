#pragma once
// Reading a typed cell entry as a scalar (string, number, boolean or null), and the text the
// cell editor starts with for a value.

#include "core/scalar.h"

#include <string>
#include <string_view>

namespace zendrel {

struct ScalarEntryResult {
    bool ok = false;
    Scalar value;                          // the new scalar when ok
    ValueKind type = ValueKind::Null;      // String, Number, Boolean or Null when ok
    std::string error;                     // the failure's text when not ok

    static ScalarEntryResult success(Scalar v) { ScalarEntryResult r; r.ok = true; r.type = v.kind; r.value = std::move(v); return r; }
    static ScalarEntryResult failure(std::string message) { ScalarEntryResult r; r.error = std::move(message); return r; }
};

// Trimmed `"..."` is the string between the quotes taken literally; `true`, `false`, `null`;
// a decimal number (leading zeros allowed) to the nearest double, failing with "Number out of
// range" when that is infinite; anything else is the untrimmed text as a string.
ScalarEntryResult parseScalarEntry(std::string_view text);

// The editor's starting text: a number, boolean or null as its scalar text; a string as
// itself, quoted whenever the bare text would not enter that same string again.
std::string editText(const Scalar& value);

} // namespace zendrel
