/*
 * Formats a parse error as one line of text for display.
 */
#include "core/parse_error.h"

namespace zendrel {

std::string ParseError::text() const
{
    return "Parse error at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

} // namespace zendrel
