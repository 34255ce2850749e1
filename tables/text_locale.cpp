/*
 * Implements the fallback locale with plain byte-level string work and hands it out as a single
 * function-local static instance.
 */
#include "tables/text_locale.h"

#include <algorithm>

namespace zendrel {

std::string PlainTextLocale::groupDigits(std::uint64_t n) const
{
    std::string digits = std::to_string(n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit whose number of remaining digits is a multiple of three;
        // for example, 1234567 gives 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

int PlainTextLocale::compareBase(std::string_view a, std::string_view b) const
{
    std::string la = toLower(a), lb = toLower(b);
    // The lowered strings are compared byte by byte, so any non-ASCII text orders by its raw
    // bytes.
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

std::string PlainTextLocale::toLower(std::string_view text) const
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

const PlainTextLocale& PlainTextLocale::instance()
{
    static const PlainTextLocale locale;
    return locale;
}

} // namespace zendrel
