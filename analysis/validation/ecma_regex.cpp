/*
 * Translates an ECMA-262 regular expression into PCRE2 pattern syntax, or returns an error message
 * with the code-point offset where parsing stopped. Translator decodes the WTF-8 pattern into code
 * points and pre-scans it to count capturing groups and number the named ones. It then consumes
 * the pattern term by term, appending PCRE2 text to m_out. Escapes, classes and anchors are
 * rewritten into forms that do not depend on PCRE2 options: non-alphanumeric literals become
 * \x{...}, shorthands become explicit classes, and anchors become \A and \z. Only the first error
 * is kept, and the main loop stops at it.
 */
#include "analysis/validation/ecma_regex.h"

#include "core/wtf8.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace zendrel {

namespace {

// \d and \w are written out as explicit ASCII ranges, so the result does not depend on how PCRE2
// options define its own shorthands.
constexpr std::string_view kDigitSet = "0-9";
constexpr std::string_view kWordSet = "A-Za-z0-9_";
// ECMA-262 WhiteSpace and LineTerminator.
constexpr std::string_view kSpaceSet =
    "\\x{9}-\\x{d}\\x{20}\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}";
// \b and \B are rebuilt from lookarounds over the same ASCII word set as \w. \b holds where
// exactly one side is a word character.
constexpr std::string_view kWordBoundary =
    "(?:(?<=[A-Za-z0-9_])(?![A-Za-z0-9_])|(?<![A-Za-z0-9_])(?=[A-Za-z0-9_]))";
constexpr std::string_view kNotWordBoundary =
    "(?:(?<=[A-Za-z0-9_])(?=[A-Za-z0-9_])|(?<![A-Za-z0-9_])(?![A-Za-z0-9_]))";

// General_Category values: every ECMA-262 spelling and the short name PCRE2 knows.
const std::map<std::string, std::string, std::less<>>& generalCategories()
{
    // Built once, on first use. Every name in a row, including the third-column alias, maps to the
    // row's short name, which is the form handed to PCRE2. "L&" itself is not accepted as input,
    // but Cased_Letter and LC map to it.
    static const std::map<std::string, std::string, std::less<>> table = [] {
        const char* rows[][3] = {
            {"C", "Other", ""}, {"Cc", "Control", "cntrl"}, {"Cf", "Format", ""}, {"Cn", "Unassigned", ""},
            {"Co", "Private_Use", ""}, {"Cs", "Surrogate", ""}, {"L", "Letter", ""}, {"L&", "Cased_Letter", "LC"},
            {"Ll", "Lowercase_Letter", ""}, {"Lm", "Modifier_Letter", ""}, {"Lo", "Other_Letter", ""},
            {"Lt", "Titlecase_Letter", ""}, {"Lu", "Uppercase_Letter", ""}, {"M", "Mark", "Combining_Mark"},
            {"Mc", "Spacing_Mark", ""}, {"Me", "Enclosing_Mark", ""}, {"Mn", "Nonspacing_Mark", ""},
            {"N", "Number", ""}, {"Nd", "Decimal_Number", "digit"}, {"Nl", "Letter_Number", ""},
            {"No", "Other_Number", ""}, {"P", "Punctuation", "punct"}, {"Pc", "Connector_Punctuation", ""},
            {"Pd", "Dash_Punctuation", ""}, {"Pe", "Close_Punctuation", ""}, {"Pf", "Final_Punctuation", ""},
            {"Pi", "Initial_Punctuation", ""}, {"Po", "Other_Punctuation", ""}, {"Ps", "Open_Punctuation", ""},
            {"S", "Symbol", ""}, {"Sc", "Currency_Symbol", ""}, {"Sk", "Modifier_Symbol", ""},
            {"Sm", "Math_Symbol", ""}, {"So", "Other_Symbol", ""}, {"Z", "Separator", ""},
            {"Zl", "Line_Separator", ""}, {"Zp", "Paragraph_Separator", ""}, {"Zs", "Space_Separator", ""}};
        std::map<std::string, std::string, std::less<>> t;
        for (auto& row : rows) {
            for (const char* name : row)
                if (*name && std::string_view(name) != "L&") t[name] = row[0];
        }
        return t;
    }();
    return table;
}

// These characters stand for themselves when escaped. characterEscape also accepts '/' (and '-'
// inside a class) and rejects every other identity escape, such as \a.
bool isSyntaxCharacter(char32_t c)
{
    return c == '^' || c == '$' || c == '\\' || c == '.' || c == '*' || c == '+' || c == '?' || c == '(' || c == ')'
        || c == '[' || c == ']' || c == '{' || c == '}' || c == '|';
}

bool isDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool isAsciiLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
int hexValue(char32_t c)
{
    if (c >= '0' && c <= '9') return int(c - '0');
    if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
    return -1;
}

void appendHex(std::string& out, char32_t c)
{
    static const char digits[] = "0123456789abcdef";
    char buffer[8];
    int n = 0;
    // Digits are produced low first and then copied back in reverse, giving lowercase hex with no
    // leading zeros: 0x2028 gives "2028" and 0 gives "0". Eight slots hold any 32-bit value.
    do {
        buffer[n++] = digits[c & 0xF];
        c >>= 4;
    } while (c);
    while (n) out += buffer[--n];
}

// A single code point as a PCRE2 pattern item; outside and inside classes alike.
void appendLiteral(std::string& out, char32_t c)
{
    // Only ASCII letters and digits are copied bare. Everything else, including metacharacters,
    // '-' and ']', becomes \x{hex}, which PCRE2 reads as that one character both inside and
    // outside brackets.
    if (isAsciiLetter(c) || isDigit(c)) {
        out += char(c);
        return;
    }
    out += "\\x{";
    appendHex(out, c);
    out += '}';
}

// One class member: a range, a set written for inside brackets, or a set to take the complement of.
struct ClassItem {
    enum Kind { Range, Set, NegatedSet } kind = Range;
    char32_t low = 0, high = 0;
    std::string set;
};

class Translator {
public:
    explicit Translator(std::string_view pattern)
    {
        // Decoding up front makes peek(), lookahead and error offsets count code points, not
        // bytes.
        std::size_t pos = 0;
        while (pos < pattern.size()) m_text.push_back(wtf8::decode(pattern, pos));
    }

    Result<std::string, std::string> run()
    {
        prescanGroups();
        while (m_error.empty() && m_pos < m_text.size()) term();
        if (m_error.empty() && !m_groups.empty()) fail("missing )");
        // Back references are checked only here, against the full capture count. So \2 written
        // before the second group opens is accepted, while \3 in a pattern with two groups fails.
        for (std::uint32_t n : m_backReferences)
            if (m_error.empty() && n > m_captureCount) fail("back reference to a group that does not exist");
        if (!m_error.empty()) return Result<std::string, std::string>::failure(m_error);
        return m_out;
    }

private:
    enum class Group { Capture, NonCapture, Lookahead, Lookbehind };

    bool atEnd() const { return m_pos >= m_text.size(); }
    // Past the end peek() returns 0, which is no syntax character, digit or hex digit, so most
    // tests need no separate bounds check.
    char32_t peek(std::size_t ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : 0; }
    bool has(std::size_t ahead) const { return m_pos + ahead < m_text.size(); }
    void fail(std::string why)
    {
        // Only the first message is kept, with the offset at which it was raised.
        if (m_error.empty()) m_error = std::move(why) + " at offset " + std::to_string(m_pos);
    }

    // Counts capturing groups and numbers the named ones, so references may point forward.
    void prescanGroups()
    {
        bool inClass = false;
        for (std::size_t i = 0; i < m_text.size(); ++i) {
            char32_t c = m_text[i];
            // Escaped characters and class contents are skipped, so \( or a '(' inside [...] is
            // not counted. Plain '(' and (?<name> count as captures; (?<= and (?<! do not.
            if (c == '\\') { ++i; continue; }
            if (inClass) { inClass = c != ']'; continue; }
            if (c == '[') { inClass = true; continue; }
            if (c != '(') continue;
            if (i + 1 < m_text.size() && m_text[i + 1] == '?') {
                if (i + 2 < m_text.size() && m_text[i + 2] == '<' && i + 3 < m_text.size() && m_text[i + 3] != '='
                    && m_text[i + 3] != '!') {
                    ++m_captureCount;
                    std::string name;
                    for (std::size_t k = i + 3; k < m_text.size() && m_text[k] != '>'; ++k)
                        wtf8::appendCodePoint(name, m_text[k]);
                    // emplace keeps the first group's number for a repeated name. The flag makes
                    // openGroup fail at whichever named group it reaches first.
                    if (m_groupNames.count(name)) m_duplicateName = true;
                    m_groupNames.emplace(name, m_captureCount);
                }
            } else {
                ++m_captureCount;
            }
        }
    }

    // One alternative separator, group boundary, assertion or quantified atom.
    void term()
    {
        char32_t c = peek();
        switch (c) {
        case '|': ++m_pos; m_out += '|'; return;
        case '(': openGroup(); return;
        case ')': closeGroup(); return;
        // \A and \z match only at the very start and end whatever PCRE2's multiline setting.
        // Assertions cannot be quantified, so a quantifier after one is an error.
        case '^': ++m_pos; m_out += "\\A"; noQuantifier(); return;
        case '$': ++m_pos; m_out += "\\z"; noQuantifier(); return;
        // Every atom consumes its own quantifier, so one reaching term() has nothing to repeat.
        case '*': case '+': case '?': fail("nothing to repeat"); return;
        case '{': fail("nothing to repeat"); return;
        case '}': case ']': fail("lone " + std::string(1, char(c))); return;
        // Any code point except the four ECMA-262 line terminators, independent of PCRE2's newline
        // and dotall settings.
        case '.': ++m_pos; m_out += "[^\\x{a}\\x{d}\\x{2028}\\x{2029}]"; quantifier(); return;
        case '[': characterClass(); quantifier(); return;
        case '\\': atomEscape(); return;
        default: ++m_pos; appendLiteralChar(c); quantifier(); return;
        }
    }

    void appendLiteralChar(char32_t c)
    {
        if (wtf8::isSurrogate(c)) m_out += "(?!)"; // a lone surrogate never matches well-formed text
        else appendLiteral(m_out, c);
    }

    void openGroup()
    {
        ++m_pos;
        Group kind = Group::Capture;
        if (peek() == '?') {
            char32_t next = peek(1);
            if (next == ':') { kind = Group::NonCapture; m_pos += 2; m_out += "(?:"; }
            else if (next == '=' || next == '!') { kind = Group::Lookahead; m_out += next == '=' ? "(?=" : "(?!"; m_pos += 2; }
            else if (next == '<' && (peek(2) == '=' || peek(2) == '!')) {
                kind = Group::Lookbehind;
                m_out += peek(2) == '=' ? "(?<=" : "(?<!";
                m_pos += 3;
            } else if (next == '<') {
                // A named group is written as a plain '(' because the prescan numbered it in the
                // same opening order PCRE2 uses. \k<name> can then become a numbered reference,
                // and no name reaches PCRE2.
                m_pos += 2;
                groupName();
                if (m_duplicateName) fail("duplicate group name");
                m_out += '(';
            } else {
                fail("invalid group");
                return;
            }
        } else {
            m_out += '(';
        }
        // closeGroup reads the kind to decide whether a quantifier may follow.
        m_groups.push_back(kind);
    }

    void closeGroup()
    {
        if (m_groups.empty()) {
            fail("unmatched )");
            return;
        }
        ++m_pos;
        Group kind = m_groups.back();
        m_groups.pop_back();
        m_out += ')';
        if (kind == Group::Lookahead || kind == Group::Lookbehind) noQuantifier();
        else quantifier();
    }

    std::string groupName()
    {
        std::string name;
        while (!atEnd() && peek() != '>') {
            char32_t c = peek();
            // A name starts with an ASCII letter, '_', '$' or a non-ASCII code point, and may
            // contain digits after its first character. An empty name or a missing '>' fails.
            bool ok = isAsciiLetter(c) || c == '_' || c == '$' || c >= 0x80 || (isDigit(c) && !name.empty());
            if (!ok) { fail("invalid group name"); return name; }
            wtf8::appendCodePoint(name, c);
            ++m_pos;
        }
        if (atEnd() || name.empty()) { fail("invalid group name"); return name; }
        ++m_pos; // '>'
        return name;
    }

    void noQuantifier()
    {
        char32_t c = peek();
        if (c == '*' || c == '+' || c == '?' || c == '{') fail("nothing to repeat");
    }

    bool readNumber(std::uint64_t& value)
    {
        if (!isDigit(peek())) return false;
        value = 0;
        while (isDigit(peek())) {
            value = value * 10 + std::uint64_t(peek() - '0');
            // Saturating keeps long digit runs from overflowing. Such a value then fails the 65535
            // quantifier bound or the capture-count check for back references.
            if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
            ++m_pos;
        }
        return true;
    }

    void quantifier()
    {
        char32_t c = peek();
        if (c == '*' || c == '+' || c == '?') {
            ++m_pos;
            m_out += char(c);
        } else if (c == '{') {
            ++m_pos;
            std::uint64_t low = 0, high = 0;
            // Only {n}, {n,} and {n,m} are accepted; a '{' without digits fails rather than
            // becoming a literal. {2,} is copied as is, while {3,1} fails as out of order.
            if (!readNumber(low)) { fail("incomplete quantifier"); return; }
            bool open = false, range = false;
            if (peek() == ',') {
                ++m_pos;
                range = true;
                open = !readNumber(high);
            }
            if (peek() != '}') { fail("incomplete quantifier"); return; }
            ++m_pos;
            if (range && !open && high < low) { fail("numbers out of order in quantifier"); return; }
            if (low > 65535 || (range && !open && high > 65535)) { fail("quantifier is too large"); return; }
            m_out += '{' + std::to_string(low);
            if (range) m_out += ',' + (open ? std::string() : std::to_string(high));
            m_out += '}';
        } else {
            return;
        }
        // A trailing '?' makes the quantifier lazy. The following check rejects inputs such as
        // a*+, which PCRE2 would otherwise read as a possessive quantifier.
        if (peek() == '?') {
            ++m_pos;
            m_out += '?';
        }
        noQuantifier();
    }

    // \u escapes: four digits (a surrogate pair written as two joins into one code point) or {digits}.
    bool unicodeEscape(char32_t& value)
    {
        if (peek() == '{') {
            ++m_pos;
            std::uint32_t v = 0;
            int digits = 0;
            while (hexValue(peek()) >= 0) {
                v = v * 16 + std::uint32_t(hexValue(peek()));
                if (v > 0x10FFFF) return false;
                ++m_pos;
                ++digits;
            }
            if (!digits || peek() != '}') return false;
            ++m_pos;
            value = v;
            return true;
        }
        auto four = [this](std::size_t at, char32_t& out) {
            out = 0;
            for (std::size_t i = 0; i < 4; ++i) {
                int h = hexValue(peek(at + i));
                if (h < 0 || !has(at + i)) return false;
                out = out * 16 + char32_t(h);
            }
            return true;
        };
        if (!four(0, value)) return false;
        m_pos += 4;
        char32_t low;
        if (wtf8::isHighSurrogate(value) && peek() == '\\' && peek(1) == 'u' && four(2, low) && wtf8::isLowSurrogate(low)) {
            m_pos += 6;
            value = 0x10000 + ((value - 0xD800) << 10) + (low - 0xDC00);
        }
        return true;
    }

    // A CharacterEscape after the backslash (already consumed); false when it is not one.
    bool characterEscape(char32_t& value, bool inClass)
    {
        char32_t c = peek();
        switch (c) {
        case 'f': value = 0x0C; break;
        case 'n': value = 0x0A; break;
        case 'r': value = 0x0D; break;
        case 't': value = 0x09; break;
        case 'v': value = 0x0B; break;
        case 'c':
            if (!isAsciiLetter(peek(1))) return false;
            // The letter's value modulo 32, so \cJ and \cj both give 10.
            value = peek(1) % 32;
            m_pos += 2;
            return true;
        case '0':
            // \0 is NUL only when no digit follows; \01 is rejected instead of being read as
            // octal.
            if (isDigit(peek(1))) return false;
            value = 0;
            break;
        case 'x': {
            int h1 = hexValue(peek(1)), h2 = hexValue(peek(2));
            if (h1 < 0 || h2 < 0 || !has(2)) return false;
            value = char32_t(h1 * 16 + h2);
            m_pos += 3;
            return true;
        }
        case 'u':
            ++m_pos;
            return unicodeEscape(value);
        default:
            if (isSyntaxCharacter(c) || c == '/' || (inClass && c == '-')) {
                value = c;
                break;
            }
            return false;
        }
        ++m_pos;
        return true;
    }

    // \p{...} or \P{...} as a PCRE2 item; the backslash and letter are consumed.
    bool property(bool negated, std::string& item)
    {
        if (peek() != '{') return false;
        ++m_pos;
        std::string body;
        while (!atEnd() && peek() != '}') {
            char32_t c = peek();
            // Only letters, digits, '_' and a single '=' are allowed between the braces.
            if (!(isAsciiLetter(c) || isDigit(c) || c == '_' || c == '=')) return false;
            body += char(c);
            ++m_pos;
        }
        if (atEnd() || body.empty()) return false;
        ++m_pos;
        std::string name = body, value;
        if (auto eq = body.find('='); eq != std::string::npos) {
            name = body.substr(0, eq);
            value = body.substr(eq + 1);
            if (value.empty() || value.find('=') != std::string::npos) return false;
        }
        std::string pcreName;
        if (!value.empty()) {
            // A name=value pair is accepted only for General_Category, whose value is looked up in
            // the table, and for Script or Script_Extensions, whose value is passed on for PCRE2
            // to check. A bare name is tried as a category first, so \p{Letter} becomes \p{L}.
            if (name == "General_Category" || name == "gc") {
                auto it = generalCategories().find(value);
                if (it == generalCategories().end()) return false;
                pcreName = it->second;
            } else if (name == "Script" || name == "sc" || name == "Script_Extensions" || name == "scx") {
                pcreName = name + "=" + value;
            } else {
                return false;
            }
        } else if (auto it = generalCategories().find(name); it != generalCategories().end()) {
            pcreName = it->second;
        } else {
            pcreName = name; // a binary property; PCRE2 reports the ones it does not know
        }
        item = std::string(negated ? "\\P{" : "\\p{") + pcreName + "}";
        return true;
    }

    void atomEscape()
    {
        ++m_pos; // the backslash
        if (atEnd()) { fail("\\ at end of pattern"); return; }
        char32_t c = peek();
        // Outside a class \b is a boundary assertion and cannot be quantified; inside a class
        // classAtom reads it as backspace.
        if (c == 'b' || c == 'B') {
            ++m_pos;
            m_out += c == 'b' ? kWordBoundary : kNotWordBoundary;
            noQuantifier();
            return;
        }
        // A decimal escape starting with 1-9 is always a back reference. \g{n} makes PCRE2 read it
        // as a group number rather than an octal escape.
        if (c >= '1' && c <= '9') {
            std::uint64_t n = 0;
            readNumber(n);
            m_backReferences.push_back(std::uint32_t(n));
            m_out += "\\g{" + std::to_string(n) + "}";
            quantifier();
            return;
        }
        if (c == 'k') {
            ++m_pos;
            if (peek() != '<') { fail("invalid named reference"); return; }
            ++m_pos;
            std::string name = groupName();
            auto it = m_groupNames.find(name);
            if (m_error.empty() && it == m_groupNames.end()) fail("reference to a group name that does not exist");
            if (!m_error.empty()) return;
            // The prescan's number is emitted, so a reference to a group that opens later still
            // works.
            m_out += "\\g{" + std::to_string(it->second) + "}";
            quantifier();
            return;
        }
        std::string set;
        if (shorthand(c, set)) {
            ++m_pos;
            m_out += set;
            quantifier();
            return;
        }
        if (c == 'p' || c == 'P') {
            ++m_pos;
            std::string item;
            if (!property(c == 'P', item)) { fail("invalid property name"); return; }
            m_out += item;
            quantifier();
            return;
        }
        char32_t value;
        if (!characterEscape(value, false)) { fail("invalid escape"); return; }
        appendLiteralChar(value);
        quantifier();
    }

    // \d \D \w \W \s \S as a bracketed PCRE2 class.
    static bool shorthand(char32_t c, std::string& out)
    {
        std::string_view set;
        switch (c) {
        case 'd': case 'D': set = kDigitSet; break;
        case 'w': case 'W': set = kWordSet; break;
        case 's': case 'S': set = kSpaceSet; break;
        default: return false;
        }
        bool negated = c == 'D' || c == 'W' || c == 'S';
        out = std::string(negated ? "[^" : "[") + std::string(set) + "]";
        return true;
    }

    // One class atom; false on a syntax error (already reported).
    bool classAtom(ClassItem& item)
    {
        char32_t c = peek();
        ++m_pos;
        // Unescaped, every code point is a literal member, '[' and '-' included. A negated
        // shorthand cannot be nested inside another bracket, so it stays a NegatedSet for
        // characterClass to combine.
        if (c != '\\') {
            item = {ClassItem::Range, c, c, {}};
            return true;
        }
        if (atEnd()) { fail("\\ at end of pattern"); return false; }
        c = peek();
        if (c == 'b') { ++m_pos; item = {ClassItem::Range, 8, 8, {}}; return true; }
        if (c == 'd' || c == 'w' || c == 's' || c == 'D' || c == 'W' || c == 'S') {
            ++m_pos;
            std::string_view set = (c == 'd' || c == 'D') ? kDigitSet : (c == 'w' || c == 'W') ? kWordSet : kSpaceSet;
            bool negated = c == 'D' || c == 'W' || c == 'S';
            item = {negated ? ClassItem::NegatedSet : ClassItem::Set, 0, 0, std::string(set)};
            return true;
        }
        if (c == 'p' || c == 'P') {
            ++m_pos;
            std::string property;
            if (!this->property(c == 'P', property)) { fail("invalid property name"); return false; }
            item = {ClassItem::Set, 0, 0, property};
            return true;
        }
        char32_t value;
        if (!characterEscape(value, true)) { fail("invalid escape in class"); return false; }
        item = {ClassItem::Range, value, value, {}};
        return true;
    }

    static void appendRange(std::string& out, char32_t low, char32_t high)
    {
        // Surrogates are not characters of well-formed text; leave them out of ranges.
        auto piece = [&out](char32_t a, char32_t b) {
            if (a > b) return;
            appendLiteral(out, a);
            if (b != a) {
                out += '-';
                appendLiteral(out, b);
            }
        };
        if (high < 0xD800 || low > 0xDFFF) {
            piece(low, high);
        } else {
            piece(low, std::min<char32_t>(high, 0xD7FF));
            piece(std::max<char32_t>(low, 0xE000), high);
        }
    }

    void characterClass()
    {
        ++m_pos; // '['
        bool negated = false;
        if (peek() == '^') { negated = true; ++m_pos; }
        std::vector<ClassItem> items;
        while (true) {
            if (atEnd()) { fail("missing ]"); return; }
            if (peek() == ']') { ++m_pos; break; }
            ClassItem first;
            if (!classAtom(first)) return;
            // '-' starts a range only when something other than ']' follows, so in [a-] it is
            // literal. Both ends must be single code points, so [\d-z] and [z-a] fail.
            if (peek() == '-' && has(1) && peek(1) != ']') {
                ++m_pos;
                ClassItem last;
                if (!classAtom(last)) return;
                if (first.kind != ClassItem::Range || last.kind != ClassItem::Range) { fail("invalid class range"); return; }
                if (first.low > last.low) { fail("range out of order in class"); return; }
                items.push_back({ClassItem::Range, first.low, last.low, {}});
            } else {
                items.push_back(std::move(first));
            }
        }
        std::string positive;
        std::vector<std::string> complements;
        for (const ClassItem& item : items) {
            if (item.kind == ClassItem::Range) appendRange(positive, item.low, item.high);
            else if (item.kind == ClassItem::Set) positive += item.set;
            else complements.push_back(item.set);
        }
        // A positive class is the union of the bracket body and each complement: [a\D] becomes
        // (?:[a]|[^0-9]), and an empty [] becomes (?!), which never matches.
        if (!negated) {
            std::vector<std::string> alternatives;
            if (!positive.empty()) alternatives.push_back("[" + positive + "]");
            for (const std::string& set : complements) alternatives.push_back("[^" + set + "]");
            if (alternatives.empty()) m_out += "(?!)";
            else if (alternatives.size() == 1) m_out += alternatives[0];
            else {
                m_out += "(?:";
                for (std::size_t i = 0; i < alternatives.size(); ++i) m_out += (i ? "|" : "") + alternatives[i];
                m_out += ')';
            }
            return;
        }
        if (complements.empty()) {
            // [^] matches any one character, line terminators included.
            m_out += positive.empty() ? "(?s:.)" : "[^" + positive + "]";
            return;
        }
        // Not (positive or not A or not B) = not positive, and A, and B.
        m_out += "(?:";
        if (!positive.empty()) m_out += "(?![" + positive + "])";
        // For example, [^a\W\D] becomes (?:(?![a])(?=[A-Za-z0-9_])[0-9]). The lookaheads test
        // without consuming, and the last complement consumes the character.
        for (std::size_t i = 0; i + 1 < complements.size(); ++i) m_out += "(?=[" + complements[i] + "])";
        m_out += "[" + complements.back() + "])";
    }

    std::vector<char32_t> m_text;
    std::size_t m_pos = 0;
    std::string m_out;
    std::string m_error;
    // Kinds of the groups still open, innermost last; run() reports any left at the end.
    std::vector<Group> m_groups;
    // Fixed by prescanGroups before term() reads anything.
    std::uint32_t m_captureCount = 0;
    std::map<std::string, std::uint32_t> m_groupNames;
    bool m_duplicateName = false;
    // Collected during parsing and checked in run() once every group is known.
    std::vector<std::uint32_t> m_backReferences;
};

} // namespace

Result<std::string, std::string> translateEcmaRegex(std::string_view pattern)
{
    // Each call builds a fresh Translator, so no parsing state carries over between patterns.
    return Translator(pattern).run();
}

} // namespace zendrel
