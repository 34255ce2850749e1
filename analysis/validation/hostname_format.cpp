/*
 * Checks the hostname format. The text is split at dots into labels of letters, digits and
 * hyphens. Each label that starts with xn-- (in any case) is Punycode-decoded and then held to the
 * IDNA 2008 rules for U-labels. The Unicode properties those rules need are asked of PCRE2 through
 * a shared set of compiled one-character patterns, built once on first use and matched with one
 * matcher per thread.
 */
#include "analysis/validation/hostname_format.h"

#include "analysis/validation/schema_regex.h"
#include "core/wtf8.h"

#include <algorithm>
#include <optional>
#include <string>

namespace zendrel {

namespace {

// RFC 3492 decoding of the part of an A-label after "xn--".
std::optional<std::u32string> punycodeDecode(std::string_view input)
{
    // These are the RFC 3492 bootstring parameters; n and bias below start at the RFC's initial
    // values.
    constexpr std::uint32_t base = 36, tmin = 1, tmax = 26, skew = 38, damp = 700;
    std::u32string output;
    // Everything before the last '-' is copied as basic code points, which must be ASCII. With no
    // '-', the whole input is deltas; for example, "abc-de" gives the basics "abc" and the deltas
    // "de".
    std::size_t delimiter = input.rfind('-');
    std::size_t in = 0;
    if (delimiter != std::string_view::npos) {
        for (std::size_t i = 0; i < delimiter; ++i) {
            if (static_cast<unsigned char>(input[i]) >= 0x80) return std::nullopt;
            output.push_back(static_cast<char32_t>(input[i]));
        }
        in = delimiter + 1;
    }
    // Bias adaptation: the delta is cut hard after the first insertion and halved after later
    // ones, then scaled by the number of code points so far.
    auto adapt = [&](std::uint32_t delta, std::uint32_t points, bool first) {
        delta = first ? delta / damp : delta / 2;
        delta += delta / points;
        std::uint32_t k = 0;
        while (delta > ((base - tmin) * tmax) / 2) {
            delta /= base - tmin;
            k += base;
        }
        return k + (base - tmin + 1) * delta / (delta + skew);
    };
    std::uint32_t n = 128, i = 0, bias = 72;
    while (in < input.size()) {
        std::uint32_t oldi = i, w = 1;
        // Reads one variable-length integer. Digits a–z are 0–25 and 0–9 are 26–35, in either
        // case, and a digit below its threshold t ends the number.
        for (std::uint32_t k = base;; k += base) {
            if (in >= input.size()) return std::nullopt;
            char c = input[in++];
            std::uint32_t digit = c >= '0' && c <= '9' ? std::uint32_t(c - '0' + 26)
                : c >= 'a' && c <= 'z'                ? std::uint32_t(c - 'a')
                : c >= 'A' && c <= 'Z'                ? std::uint32_t(c - 'A')
                                                      : base;
            // Both this check and the one on w keep i and w below 2^31, so a long run of digits
            // fails instead of wrapping.
            if (digit >= base || digit > (0x7FFFFFFFu - i) / w) return std::nullopt;
            i += digit * w;
            // With bias 72, k = 36 gives t = 1 and k = 108 gives t = 26; only k from 73 to 97
            // takes k − bias.
            std::uint32_t t = k <= bias ? tmin : k >= bias + tmax ? tmax : k - bias;
            if (digit < t) break;
            if (w > 0x7FFFFFFFu / (base - t)) return std::nullopt;
            w *= base - t;
        }
        // A new code point can go at any of output.size()+1 positions, so i is split into a code
        // point increment and an insertion position.
        auto points = static_cast<std::uint32_t>(output.size() + 1);
        bias = adapt(i - oldi, points, oldi == 0);
        // This guard stops n += i / points from passing the top of the code point range before the
        // check below runs.
        if (i / points > 0x10FFFFu - n) return std::nullopt;
        n += i / points;
        i %= points;
        // Surrogates and values past the Unicode range cannot appear in a label.
        if (n > 0x10FFFF || wtf8::isSurrogate(n)) return std::nullopt;
        output.insert(output.begin() + i, static_cast<char32_t>(n));
        ++i;
    }
    return output;
}

// Unicode properties come from PCRE2's tables, through one-character patterns.
class CharacterClasses {
public:
    static const CharacterClasses& instance()
    {
        // The patterns are built once, on the first call. A pattern that fails to compile is kept
        // as null.
        static const CharacterClasses classes;
        return classes;
    }
    bool test(const std::shared_ptr<const SchemaRegex>& regex, char32_t c) const
    {
        // Each thread has its own matcher, so concurrent checks share the compiled patterns but
        // not their match state.
        thread_local RegexMatcher matcher;
        std::string text;
        wtf8::appendCodePoint(text, c);
        // A null pattern tests false for every character.
        return regex && matcher.search(*regex, text) == RegexMatcher::Outcome::Match;
    }

    std::shared_ptr<const SchemaRegex> pvalidCategory = make("^[\\p{Ll}\\p{Lo}\\p{Lm}\\p{Mn}\\p{Mc}\\p{Nd}]$");
    std::shared_ptr<const SchemaRegex> mark = make("^\\p{M}$");
    std::shared_ptr<const SchemaRegex> nonspacing = make("^\\p{Mn}$");
    std::shared_ptr<const SchemaRegex> greek = make("^\\p{Script=Greek}$");
    std::shared_ptr<const SchemaRegex> hebrew = make("^\\p{Script=Hebrew}$");
    std::shared_ptr<const SchemaRegex> japanese = make("^[\\p{Script=Hiragana}\\p{Script=Katakana}\\p{Script=Han}]$");
    std::shared_ptr<const SchemaRegex> joining = make(
        "^[\\p{Script=Arabic}\\p{Script=Syriac}\\p{Script=Nko}\\p{Script=Mongolian}\\p{Script=Mandaic}"
        "\\p{Script=Manichaean}\\p{Script=Adlam}\\p{Script=Psalter_Pahlavi}]$");

private:
    static std::shared_ptr<const SchemaRegex> make(std::string_view pattern)
    {
        auto regex = SchemaRegex::compile(pattern);
        return regex ? regex.value() : nullptr;
    }
};

// Characters whose canonical combining class is 9 (Virama).
bool isVirama(char32_t c)
{
    static constexpr char32_t viramas[] = {
        0x094D, 0x09CD, 0x0A4D, 0x0ACD, 0x0B4D, 0x0BCD, 0x0C4D, 0x0CCD, 0x0D3B, 0x0D3C, 0x0D4D, 0x0DCA,
        0x0E3A, 0x0EBA, 0x0F84, 0x1039, 0x103A, 0x1714, 0x1715, 0x1734, 0x17D2, 0x1A60, 0x1B44, 0x1BAA,
        0x1BAB, 0x1BF2, 0x1BF3, 0x2D7F, 0xA806, 0xA82C, 0xA8C4, 0xA953, 0xA9C0, 0xAAF6, 0xABED, 0x10A3F,
        0x11046, 0x11070, 0x1107F, 0x110B9, 0x11133, 0x11134, 0x111C0, 0x11235, 0x112EA, 0x1134D, 0x11442,
        0x114C2, 0x115BF, 0x1163F, 0x116B6, 0x1172B, 0x11839, 0x1193D, 0x1193E, 0x119E0, 0x11A34, 0x11A47,
        0x11A99, 0x11C3F, 0x11D44, 0x11D45, 0x11D97};
    // A linear search is used; the table is short and only membership matters.
    return std::find(std::begin(viramas), std::end(viramas), c) != std::end(viramas);
}

// ZERO WIDTH NON-JOINER between joining letters, transparent marks skipped.
bool joinsAround(const std::u32string& label, std::size_t at)
{
    const CharacterClasses& classes = CharacterClasses::instance();
    auto joiningAt = [&](std::ptrdiff_t i, int direction) {
        // Nonspacing marks are skipped in the given direction. Running off either end of the label
        // means there is no joining neighbour on that side.
        while (i >= 0 && std::size_t(i) < label.size() && classes.test(classes.nonspacing, label[std::size_t(i)]))
            i += direction;
        return i >= 0 && std::size_t(i) < label.size() && classes.test(classes.joining, label[std::size_t(i)]);
    };
    return joiningAt(std::ptrdiff_t(at) - 1, -1) && joiningAt(std::ptrdiff_t(at) + 1, 1);
}

// The IDNA 2008 rules (RFC 5891, 5892) a U-label must meet, the bidirectional rule aside.
bool isULabel(const std::u32string& label)
{
    const CharacterClasses& classes = CharacterClasses::instance();
    std::size_t n = label.size();
    // A decoded label must hold at least one non-ASCII character. For example, "xn--abc-" decodes
    // to "abc" and fails.
    if (n == 0 || std::none_of(label.begin(), label.end(), [](char32_t c) { return c >= 0x80; })) return false;
    // Hyphens in both the third and the fourth positions are rejected.
    if (n >= 4 && label[2] == '-' && label[3] == '-') return false;
    if (label.front() == '-' || label.back() == '-' || classes.test(classes.mark, label[0])) return false;
    auto contains = [&](char32_t low, char32_t high) {
        return std::any_of(label.begin(), label.end(), [&](char32_t c) { return c >= low && c <= high; });
    };
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = label[i];
        if (c < 0x80) {
            // ASCII in a decoded label must be lowercase letters, digits or hyphen. Uppercase
            // fails here even though isLdhLabel accepts it in the encoded form.
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
            continue;
        }
        switch (c) {
        // These characters are allowed outright and skip the category test at the end.
        case 0x00DF: case 0x03C2: case 0x06FD: case 0x06FE: case 0x0F0B: case 0x3007: continue;
        // These characters are rejected wherever they appear.
        case 0x0640: case 0x07FA: case 0x302E: case 0x302F: case 0x3031: case 0x3032: case 0x3033: case 0x3034:
        case 0x3035: case 0x303B: return false;
        case 0x00B7:
            // This character is allowed only with an 'l' directly on each side of it.
            if (i == 0 || i + 1 >= n || label[i - 1] != 'l' || label[i + 1] != 'l') return false;
            continue;
        case 0x0375:
            if (i + 1 >= n || !classes.test(classes.greek, label[i + 1])) return false;
            continue;
        case 0x05F3: case 0x05F4:
            if (i == 0 || !classes.test(classes.hebrew, label[i - 1])) return false;
            continue;
        case 0x30FB:
            // This character needs some other Hiragana, Katakana or Han character somewhere in the
            // label.
            if (std::none_of(label.begin(), label.end(),
                             [&](char32_t d) { return d != 0x30FB && classes.test(classes.japanese, d); }))
                return false;
            continue;
        case 0x200D:
            // A joiner is allowed only directly after a virama.
            if (i == 0 || !isVirama(label[i - 1])) return false;
            continue;
        case 0x200C:
            // A non-joiner is allowed after a virama, or between joining letters with any
            // nonspacing marks skipped.
            if (!(i > 0 && isVirama(label[i - 1])) && !joinsAround(label, i)) return false;
            continue;
        default: break;
        }
        // Either of the two digit ranges checked here may appear, but never both in one label.
        if (c >= 0x0660 && c <= 0x0669) {
            if (contains(0x06F0, 0x06F9)) return false;
            continue;
        }
        if (c >= 0x06F0 && c <= 0x06F9) {
            if (contains(0x0660, 0x0669)) return false;
            continue;
        }
        // Any other character must fall in one of the general categories listed in the
        // pvalidCategory pattern.
        if (!classes.test(classes.pvalidCategory, c)) return false;
    }
    return true;
}

bool isLdhLabel(std::string_view label)
{
    // A label is 1 to 63 letters, digits and hyphens, and it may neither start nor end with a
    // hyphen.
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

} // namespace

bool isHostname(std::string_view text)
{
    // The whole name is at most 253 characters, and the empty string fails.
    if (text.empty() || text.size() > 253) return false;
    std::size_t start = 0;
    while (true) {
        std::size_t dot = text.find('.', start);
        std::string_view label = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        // An empty label, as in "a..b" or a name with a trailing dot, fails here.
        if (!isLdhLabel(label)) return false;
        // The xn-- prefix is matched in any case. The rest goes to the decoder, which also reads
        // its digits in any case.
        if (label.size() >= 4 && (label[0] == 'x' || label[0] == 'X') && (label[1] == 'n' || label[1] == 'N')
            && label[2] == '-' && label[3] == '-') {
            auto decoded = punycodeDecode(label.substr(4));
            if (!decoded || !isULabel(*decoded)) return false;
        }
        if (dot == std::string_view::npos) return true;
        start = dot + 1;
    }
}

} // namespace zendrel
