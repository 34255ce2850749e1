#pragma once
// The locale services the views need (digit grouping, accent- and case-blind string order,
// lower-casing), behind an interface: the interface layer fills it from the user's locale,
// engine code and tests use the plain fallback.

#include <cstdint>
#include <string>
#include <string_view>

namespace zendrel {

class TextLocale {
public:
    virtual ~TextLocale() = default;
    // The number with the locale's digit grouping ("1,000" in English).
    virtual std::string groupDigits(std::uint64_t n) const = 0;
    // Negative, zero or positive; ignores case and accents (base letters only).
    virtual int compareBase(std::string_view a, std::string_view b) const = 0;
    // The text lower-cased for the locale.
    virtual std::string toLower(std::string_view text) const = 0;
};

// English-like fallback: "," groups of three, ASCII case folding, no accent folding.
class PlainTextLocale : public TextLocale {
public:
    std::string groupDigits(std::uint64_t n) const override;
    int compareBase(std::string_view a, std::string_view b) const override;
    std::string toLower(std::string_view text) const override;
    static const PlainTextLocale& instance();
};

} // namespace zendrel
