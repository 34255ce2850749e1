/*
 * Lower-cases WTF-8 text one code point at a time: ASCII bytes directly, code points below
 * kDirectLimit through a delta table built once from the runs, the rest by binary search of the
 * sorted run table. Σ is chosen from its neighbours and İ is expanded to two code points.
 * codePointsLoweringTo reads the same runs backwards, and decodeBefore lets the sigma test walk
 * the text in both directions.
 */
#include "find/lower_case.h"

#include "core/wtf8.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace zendrel {

namespace {

// Code points from first to last, every stride-th counted from first, lower to themselves plus
// delta.
struct LowerRun {
    char32_t first;
    char32_t last;
    std::int32_t delta;
    std::uint8_t stride;
};

// cls holds from first up to the next run's first.
struct CaseClassRun {
    char32_t first;
    std::uint8_t cls;
};

#include "find/lower_case_data.inc"

constexpr std::uint8_t kCased = 1;         // cased and not case-ignorable
constexpr std::uint8_t kCaseIgnorable = 2; // skipped when looking for the word around a Σ
constexpr char32_t kCapitalSigma = 0x03A3;
constexpr char32_t kDottedCapitalI = 0x0130;

char32_t lowerFromRuns(char32_t c)
{
    // Finds the last run starting at or before c; with first 10, last 20, stride 2 and delta 1, c
    // = 14 gives 15, while c = 15 and c = 21 stay unchanged.
    auto it = std::upper_bound(std::begin(kLowerRuns), std::end(kLowerRuns), c,
                               [](char32_t v, const LowerRun& r) { return v < r.first; });
    if (it == std::begin(kLowerRuns)) return c;
    const LowerRun& run = *std::prev(it);
    if (c > run.last || (c - run.first) % run.stride != 0) return c;
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + run.delta);
}

// The characters of one or two UTF-8 bytes (Latin, Greek, Cyrillic, ...) through a direct table.
constexpr char32_t kDirectLimit = 0x800;

struct DirectDeltas {
    std::int32_t delta[kDirectLimit];
    DirectDeltas()
    {
        // Built on the first call of lowerOf; a zero delta means the code point lowers to itself.
        for (char32_t c = 0; c < kDirectLimit; ++c)
            delta[c] = static_cast<std::int32_t>(lowerFromRuns(c)) - static_cast<std::int32_t>(c);
    }
};

char32_t lowerOf(char32_t c)
{
    static const DirectDeltas direct;
    if (c < kDirectLimit) return static_cast<char32_t>(static_cast<std::int32_t>(c) + direct.delta[c]);
    return lowerFromRuns(c);
}

std::uint8_t caseClassOf(char32_t c)
{
    auto it = std::upper_bound(std::begin(kCaseClassRuns), std::end(kCaseClassRuns), c,
                               [](char32_t v, const CaseClassRun& r) { return v < r.first; });
    return it == std::begin(kCaseClassRuns) ? 0 : std::prev(it)->cls;
}

// The code point that ends just before byte `pos`; moves `pos` to its start.
char32_t decodeBefore(std::string_view text, std::size_t& pos)
{
    // Steps back over at most three continuation bytes to a likely lead byte, then decodes forward
    // from it to check.
    std::size_t start = pos - 1;
    while (start > 0 && pos - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t end = start;
    char32_t c = wtf8::decode(text, end);
    if (end != pos) { // not one whole sequence: step back a single byte
        start = pos - 1;
        c = wtf8::kReplacement;
    }
    pos = start;
    return c;
}

// Σ is final when a cased letter comes before it and none after it, case-ignorable characters
// (apostrophes, combining marks) skipped on both sides.
bool isFinalSigma(std::string_view text, std::size_t start, std::size_t end)
{
    std::uint8_t before = 0;
    // before stays 0 while only case-ignorable characters are seen, becomes 1 at a cased one and 2
    // at anything else; reaching the text start still at 0 means not final.
    for (std::size_t pos = start; pos > 0 && before == 0;) {
        std::uint8_t cls = caseClassOf(decodeBefore(text, pos));
        if (cls != kCaseIgnorable) before = cls == kCased ? 1 : 2;
    }
    if (before != 1) return false;
    for (std::size_t pos = end; pos < text.size();) {
        std::uint8_t cls = caseClassOf(wtf8::decode(text, pos));
        // The first character that is not case-ignorable decides; reaching the end of the text
        // means final.
        if (cls != kCaseIgnorable) return cls != kCased;
    }
    return true;
}

} // namespace

void appendLowerCase(std::string& out, std::string_view wtf8)
{
    // Only a first guess: İ takes two bytes and its lower case three.
    out.reserve(out.size() + wtf8.size());
    std::size_t pos = 0;
    while (pos < wtf8.size()) {
        auto b = static_cast<unsigned char>(wtf8[pos]);
        if (b < 0x80) {
            out.push_back(static_cast<char>(lowerAsciiByte(b)));
            ++pos;
            continue;
        }
        std::size_t start = pos;
        char32_t c = wtf8::decode(wtf8, pos);
        if (c == kCapitalSigma) {
            // The bytes of Σ itself, from start to pos, are what isFinalSigma looks around.
            wtf8::appendCodePoint(out, isFinalSigma(wtf8, start, pos) ? 0x03C2 : 0x03C3);
        } else if (c == kDottedCapitalI) {
            out.append("i\xCC\x87");
        } else {
            wtf8::appendCodePoint(out, lowerOf(c));
        }
    }
}

std::vector<char32_t> codePointsLoweringTo(char32_t c)
{
    std::vector<char32_t> sources{c};
    // Each run is tried, as several may lower into c: a run with delta 1 that covers c - 1 adds c
    // - 1.
    for (const LowerRun& run : kLowerRuns) {
        const auto source = static_cast<char32_t>(static_cast<std::int32_t>(c) - run.delta);
        if (source >= run.first && source <= run.last && (source - run.first) % run.stride == 0) sources.push_back(source);
    }
    if (c == 0x03C3 || c == 0x03C2) sources.push_back(kCapitalSigma);
    // İ lowers to i plus U+0307, so it is a source of either.
    if (c == U'i' || c == 0x0307) sources.push_back(kDottedCapitalI);
    return sources;
}

std::string lowerCase(std::string_view wtf8)
{
    std::string out;
    appendLowerCase(out, wtf8);
    return out;
}

} // namespace zendrel
