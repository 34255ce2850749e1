/*
 * Checks lowerCase against hand-picked examples and, when python3 can be run, against Python's
 * str.lower for every code point. Code points are encoded with wtf8::appendCodePoint, so lone
 * surrogates are covered too. The final-sigma rule is probed twice per code point: a capital sigma
 * right after the character, and after "A" plus the character, which separates cased characters
 * from case-ignorable ones.
 */
#include "find/lower_case.h"

#include "core/wtf8.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace zendrel {
namespace {

// Encodes one code point, surrogates included, as WTF-8.
std::string encode(char32_t c)
{
    std::string out;
    wtf8::appendCodePoint(out, c);
    return out;
}

TEST(LowerCase, Examples)
{
    struct Case {
        std::string text;
        std::string lower;
    };
    const std::vector<Case> cases = {
        {"ABC xyz 09", "abc xyz 09"},
        {"\xC3\x80\xC3\x89\xC3\x9E", "\xC3\xA0\xC3\xA9\xC3\xBE"},             // ÀÉÞ
        {"\xC4\xB0", "i\xCC\x87"},                                             // İ
        {"\xE2\x84\xAA", "k"},                                                 // Kelvin sign
        {"\xE1\xBA\x9E", "\xC3\x9F"},                                          // ẞ
        {"\xC3\x9F", "\xC3\x9F"},                                              // ß has no single lower case change
        {"\xCE\xA3", "\xCF\x83"},                                              // Σ alone
        {"\xCE\x9F\xCE\xA3", "\xCE\xBF\xCF\x82"},                              // ΟΣ: final
        {"\xCE\x9F\xCE\xA3\xCE\x91", "\xCE\xBF\xCF\x83\xCE\xB1"},              // ΟΣΑ: not final
        {"\xCE\x9F\xCE\xA3 x", "\xCE\xBF\xCF\x82 x"},
        {"\xCE\x9F'\xCE\xA3", "\xCE\xBF'\xCF\x82"},                            // an apostrophe is case-ignorable
        {"\xCE\x9F\xCE\xA3'\xCE\x91", "\xCE\xBF\xCF\x83'\xCE\xB1"},
        {"1\xCE\xA3", "1\xCF\x83"},
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                              // Deseret
        {"\xED\xA0\x80" "A", "\xED\xA0\x80" "a"},                              // a lone surrogate stays
        {"", ""},
    };
    // The input text is printed with any mismatch.
    for (const Case& c : cases) EXPECT_EQ(lowerCase(c.text), c.lower) << c.text;
}

// Compares every code point, and the two readings of the final-sigma rule, with Python's own
// str.lower, when python3 is there.
TEST(LowerCase, AgreesWithPythonForEveryCodePoint)
{
    // The process id in the name keeps concurrent runs from sharing one script file.
    auto script = std::filesystem::temp_directory_path() / ("zendrel-lower-" + std::to_string(::getpid()) + ".py");
    // Prints only code points that lowering changes or that make a following Σ final, one line
    // each: hex code point, two flag digits, then the lowered code points in hex.
    std::ofstream(script) << R"(import sys
out = []
for cp in range(0x110000):
    c = chr(cp)
    low = c.lower()
    f1 = (c + '\u03a3').lower()[-1] == '\u03c2'
    f2 = ('A' + c + '\u03a3').lower()[-1] == '\u03c2'
    if low != c or f1 or f2:
        out.append('%x %d%d %s' % (cp, f1, f2, ' '.join('%x' % ord(x) for x in low)))
print('\n'.join(out))
)";
    // Errors are discarded; a missing python3 leaves output empty and the test is skipped.
    std::string command = "python3 '" + script.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string output;
    if (pipe) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
        ::pclose(pipe);
    }
    std::filesystem::remove(script);
    if (output.empty()) GTEST_SKIP() << "python3 is not available";

    struct Expected {
        std::string lower;
        bool finalAfter = false;      // cased: Σ after it is final
        bool finalAcrossIt = false;   // case-ignorable or cased
    };
    // Code points absent from the output lower to themselves with both flags false.
    std::map<char32_t, Expected> expected;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string cp, flags, unit;
        fields >> cp >> flags;
        Expected e;
        e.finalAfter = flags[0] == '1';
        e.finalAcrossIt = flags[1] == '1';
        while (fields >> unit) wtf8::appendCodePoint(e.lower, static_cast<char32_t>(std::stoul(unit, nullptr, 16)));
        expected[static_cast<char32_t>(std::stoul(cp, nullptr, 16))] = e;
    }
    // Guards against truncated or partial output from the script.
    ASSERT_GT(expected.size(), 1000u);

    const std::string sigma = "\xCE\xA3", finalSigma = "\xCF\x82";
    // True when the text ends in the two UTF-8 bytes of ς.
    auto endsFinal = [&](const std::string& s) { return s.size() >= 2 && s.compare(s.size() - 2, 2, finalSigma) == 0; };
    int mismatches = 0;
    // Stops after 20 mismatches so a broken lowerCase does not flood the log with failures.
    for (char32_t c = 0; c < 0x110000 && mismatches < 20; ++c) {
        auto it = expected.find(c);
        // Unlisted code points get themselves as the lowering and both flags false.
        Expected e = it != expected.end() ? it->second : Expected{encode(c)};
        if (e.lower.empty()) e.lower = encode(c);
        std::string text = encode(c);
        // All three must agree: plain lowering, a final Σ right after the character, and a final Σ
        // after "A" plus the character.
        bool ok = lowerCase(text) == e.lower && endsFinal(lowerCase(text + sigma)) == e.finalAfter
            && endsFinal(lowerCase("A" + text + sigma)) == e.finalAcrossIt;
        if (!ok) {
            ++mismatches;
            ADD_FAILURE() << "U+" << std::hex << std::uppercase << std::uint32_t(c);
        }
    }
}

} // namespace
} // namespace zendrel
