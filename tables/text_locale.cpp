#include "tables/text_locale.h"

#include <algorithm>

namespace zendrel {

std::string PlainTextLocale::groupDigits(std::uint64_t n) const
{
    std::string digits = std::to_string(n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

void TextLocale::sortByBase(const std::vector<std::string_view>& texts, std::vector<std::uint32_t>& order,
                            const std::function<bool(std::uint32_t, std::uint32_t)>& tie) const
{
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const int c = compareBase(texts[a], texts[b]);
        return c != 0 ? c < 0 : tie(a, b);
    });
}

int PlainTextLocale::compareBase(std::string_view a, std::string_view b) const
{
    std::string la = toLower(a), lb = toLower(b);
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
