#pragma once
// The first syntax error of a text, located by line and column (UTF-16 code units, 1-based).

#include <cstdint>
#include <string>

namespace zendrel {

struct ParseError {
    std::int64_t line = 1;   // a JSON Lines file may hold more than 2^31 lines
    std::int64_t column = 1;
    std::string message; // an error code name, or "Invalid JSON"

    // "Parse error at line {line}, column {column}: {message}"
    std::string text() const;
    bool operator==(const ParseError&) const = default;
};

} // namespace zendrel
