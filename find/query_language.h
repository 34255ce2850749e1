#pragma once
// The structural query language, a subset of JSONPath: its parsed form, and parsing with the
// first error located by message and column (UTF-16 code units, 1-based). Every feature outside
// the subset is refused by name.

#include "core/result.h"
#include "core/scalar.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zendrel {

enum class CompareOp : std::uint8_t { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// A step of a filter predicate's relative path.
struct PredicateStep {
    enum class Kind : std::uint8_t { Member, Index, Wildcard };
    Kind kind = Kind::Wildcard;
    std::string name; // Member: the key, WTF-8
    double index = 0; // Index: an integer, negative counts from the end
};

// A relative path from the child under test, and an optional comparison with a literal; without
// one the predicate tests that the path is found.
struct Predicate {
    std::vector<PredicateStep> path;
    std::optional<CompareOp> op;
    Scalar literal;
};

struct QuerySegment {
    enum class Kind : std::uint8_t { Member, Index, Wildcard, Filter };
    Kind kind = Kind::Wildcard;
    bool descend = false; // applied at the current node and at every container below it
    std::string name;     // Member: the key, WTF-8
    double index = 0;     // Index: an integer, negative counts from the end
    Predicate predicate;  // Filter
};

// The segments applied left to right; none (the query `$`) selects the root.
struct ParsedQuery {
    std::vector<QuerySegment> segments;
};

struct QueryError {
    std::string message;
    std::size_t column = 1; // 1-based, UTF-16 code units; one past the end when the text ran out
};

using QueryParse = Result<ParsedQuery, QueryError>;

QueryParse parseQuery(std::u16string_view text);
// UTF-8 text; bytes that are not UTF-8 read as U+FFFD.
QueryParse parseQuery(std::string_view text);

// The query error of a text, or nothing when it parses. Any other failure of the parser is
// reported with its own text at column 1.
std::optional<QueryError> checkQuery(std::u16string_view text);
std::optional<QueryError> checkQuery(std::string_view text);

} // namespace zendrel
