/*
 * Splits text into tokens by dispatching on the first byte at the current position. next() fills
 * in a token's kind, offset and length, calls one of the scan helpers for strings, numbers,
 * comments and words, and then moves the position past the token. Faults are recorded on the token
 * rather than raised, so scanning keeps advancing until it reaches EndOfText. stringContents and
 * decodeString later read a String token's value back from the same text. They use the token's
 * fault to tell whether a closing quote exists, and hasEscapes to skip decoding when no backslash
 * was seen.
 */
#include "core/tolerant_scanner.h"

#include "core/wtf8.h"

#include <array>
#include <bit>
#include <cstring>

namespace zendrel {

namespace {

// Bytes that end a word: whitespace, line breaks and the JSON punctuation plus '/'.
constexpr std::array<bool, 256> makeWordEnders()
{
    // Indexed by byte value. Bytes not listed stay false, so every non-ASCII byte continues a
    // word.
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view(" \t\r\n{}[]\":,/"))
        t[c] = true;
    return t;
}
constexpr std::array<bool, 256> kWordEnder = makeWordEnders();

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Gives 0..15 for a hex digit in either case and -1 for anything else; readHex4 treats -1 as the
// end of the digits.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Bytes of the UTF-8 sequence starting at `p` (1 for a stray byte), bounded by `n`.
std::size_t utf8Length(std::string_view s, std::size_t p)
{
    // Counts the byte at p plus up to three following continuation bytes (10xxxxxx), stopping at
    // the end of the text, so the result is 1 to 4.
    std::size_t q = p + 1;
    while (q < s.size() && q < p + 4 && (static_cast<unsigned char>(s[q]) & 0xC0) == 0x80)
        ++q;
    return q - p;
}

// Skips bytes that need no attention inside a string: everything except '"', '\\' and
// control characters. Eight bytes at a time where the platform allows it.
std::size_t skipPlainStringBytes(std::string_view s, std::size_t p)
{
    const char* d = s.data();
    const std::size_t n = s.size();
    // The byte-index arithmetic below assumes the first text byte lands in the lowest bits of the
    // loaded word. That holds only on little-endian targets, so other targets go straight to the
    // byte loop.
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t ones = 0x0101010101010101ull;
        constexpr std::uint64_t highs = 0x8080808080808080ull;
        while (p + 8 <= n) {
            std::uint64_t x;
            std::memcpy(&x, d + p, 8);
            const std::uint64_t q = x ^ (ones * '"');
            const std::uint64_t b = x ^ (ones * '\\');
            // Per byte, (v - 1) & ~v sets the high bit when v is zero, so q and b flag '"' and
            // '\\'. (x - 0x20) & ~x flags bytes below 0x20, while ~x clears the flag for bytes
            // 0x80 and up. Borrows can create false flags only above a real hit, so the lowest
            // flagged byte is always exact.
            const std::uint64_t hit = ((q - ones) & ~q) | ((b - ones) & ~b) | ((x - ones * 0x20) & ~x);
            const std::uint64_t mask = hit & highs;
            if (mask)
                return p + static_cast<std::size_t>(std::countr_zero(mask) / 8);
            p += 8;
        }
    }
    // Handles the tail of fewer than eight bytes, or the whole text on big-endian targets, using
    // the same three tests.
    while (p < n) {
        const unsigned char c = static_cast<unsigned char>(d[p]);
        if (c == '"' || c == '\\' || c < 0x20)
            break;
        ++p;
    }
    return p;
}

// Reads up to four hex digits at `p`; returns the value, or -1 when fewer than four follow.
// `p` moves past the digits that were read either way.
long readHex4(std::string_view s, std::size_t& p)
{
    long v = 0;
    for (int i = 0; i < 4; ++i) {
        const int h = p < s.size() ? hexValue(s[p]) : -1;
        if (h < 0)
            return -1;
        // For example, "00e9" builds 0, 0, 14, then 14 * 16 + 9 = 233.
        v = v * 16 + h;
        ++p;
    }
    return v;
}

} // namespace

std::string_view errorCodeName(ParseErrorCode code)
{
    // Indexed by the enum's numeric value, so the order must match the enum. Slot 0 is None and
    // maps to the empty name.
    static constexpr std::array<std::string_view, 17> names = {
        "",
        "InvalidSymbol",
        "InvalidNumberFormat",
        "PropertyNameExpected",
        "ValueExpected",
        "ColonExpected",
        "CommaExpected",
        "CloseBraceExpected",
        "CloseBracketExpected",
        "EndOfFileExpected",
        "InvalidCommentToken",
        "UnexpectedEndOfComment",
        "UnexpectedEndOfString",
        "UnexpectedEndOfNumber",
        "InvalidUnicode",
        "InvalidEscapeCharacter",
        "InvalidCharacter",
    };
    const auto i = static_cast<std::size_t>(code);
    // Out-of-range codes give an empty view instead of reading past the array.
    return i < names.size() ? names[i] : std::string_view{};
}

// Tokens are filled in place: building one in a temporary and copying it out costs a failed
// store-to-load forward per token, which showed up as a large share of the scan time.
void TolerantScanner::next(Token& t)
{
    const std::size_t n = m_text.size();
    const std::size_t start = m_pos;
    // These are the defaults for a one-byte token. The single-character cases below only set kind,
    // and the scan helpers overwrite length.
    t.kind = TokenKind::EndOfText;
    t.fault = ParseErrorCode::None;
    t.hasEscapes = false;
    // Clamps the offset when the position was set past the end, so an EndOfText token never points
    // beyond the text.
    t.offset = start < n ? start : n;
    t.length = 1;
    if (start >= n) {
        // Returns before m_pos changes, so every later call yields EndOfText again at the same
        // offset.
        t.length = 0;
        return;
    }
    switch (m_text[start]) {
    case ' ':
    case '\t': {
        std::size_t p = start + 1;
        while (p < n && (m_text[p] == ' ' || m_text[p] == '\t'))
            ++p;
        t.kind = TokenKind::Whitespace;
        t.length = p - start;
        break;
    }
    case '\n': t.kind = TokenKind::LineBreak; break;
    case '\r':
        t.kind = TokenKind::LineBreak;
        // CR LF is one token of length 2; a lone CR is length 1.
        t.length = start + 1 < n && m_text[start + 1] == '\n' ? 2 : 1;
        break;
    case '{': t.kind = TokenKind::OpenBrace; break;
    case '}': t.kind = TokenKind::CloseBrace; break;
    case '[': t.kind = TokenKind::OpenBracket; break;
    case ']': t.kind = TokenKind::CloseBracket; break;
    case ':': t.kind = TokenKind::Colon; break;
    case ',': t.kind = TokenKind::Comma; break;
    case '"': scanString(t); break;
    case '/': scanSlash(t); break;
    case '-':
        // A '-' counts as a number only when a digit follows, which also guarantees scanNumber
        // finds a digit after the sign. Otherwise it is an Unrecognised token of length 1.
        if (start + 1 < n && isDigit(m_text[start + 1]))
            scanNumber(t);
        else
            t.kind = TokenKind::Unrecognised;
        break;
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9':
        scanNumber(t);
        break;
    // Every byte that reaches here is a non-ender, since each ender byte has a case above. So
    // scanWord always consumes at least this byte.
    default: scanWord(t); break;
    }
    // Every token reaching this point has length at least 1, so the position always advances.
    m_pos = start + t.length;
}

void TolerantScanner::skipSpaceAndBreaks()
{
    const std::size_t n = m_text.size();
    while (m_pos < n) {
        const char c = m_text[m_pos];
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
            break;
        ++m_pos;
    }
}

void TolerantScanner::nextSignificant(Token& t)
{
    // Skips spaces, tabs and line breaks directly instead of emitting trivia tokens, then scans
    // one token. Comments are not skipped and still come back as tokens.
    skipSpaceAndBreaks();
    next(t);
}

void TolerantScanner::scanString(Token& t)
{
    const std::size_t start = t.offset;
    t.kind = TokenKind::String;
    const std::size_t n = m_text.size();
    std::size_t p = start + 1;
    for (;;) {
        p = skipPlainStringBytes(m_text, p);
        // Reaching the end without a quote leaves the token covering the rest of the text.
        if (p >= n) {
            t.fault = ParseErrorCode::UnexpectedEndOfString;
            break;
        }
        const char c = m_text[p];
        if (c == '"') {
            ++p;
            break;
        }
        // The line break is not consumed: the token stops before it, and the break becomes the
        // next token. For example, "ab followed by LF gives a String of length 3 with
        // UnexpectedEndOfString.
        if (c == '\n' || c == '\r') {
            t.fault = ParseErrorCode::UnexpectedEndOfString;
            break;
        }
        // Only control characters other than CR and LF reach here. They are flagged, but scanning
        // continues, so the string can still close normally.
        if (c != '\\') {
            t.fault = ParseErrorCode::InvalidCharacter; // stays in the value
            ++p;
            continue;
        }
        // Set for any backslash, valid escape or not, so decodeString always rebuilds the value of
        // such a string.
        t.hasEscapes = true;
        ++p;
        if (p >= n || m_text[p] == '\n' || m_text[p] == '\r') {
            // A string never runs past a line break, escaped or not.
            t.fault = ParseErrorCode::UnexpectedEndOfString;
            break;
        }
        switch (m_text[p]) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
            ++p;
            break;
        case 'u':
            ++p;
            if (readHex4(m_text, p) < 0)
                t.fault = ParseErrorCode::InvalidUnicode;
            break;
        default:
            t.fault = ParseErrorCode::InvalidEscapeCharacter;
            // Skips the whole character after the backslash, so a multibyte character is not split
            // between the escape and the next scan.
            p += utf8Length(m_text, p);
            break;
        }
    }
    t.length = p - start;
}

void TolerantScanner::scanNumber(Token& t)
{
    const std::size_t start = t.offset;
    t.kind = TokenKind::Number;
    const std::size_t n = m_text.size();
    std::size_t p = start;
    if (m_text[p] == '-')
        ++p;
    // A leading zero is a complete integer part. In "012", this token is just "0", and "12" is
    // scanned as the next number.
    if (m_text[p] == '0') {
        ++p;
    } else {
        while (p < n && isDigit(m_text[p]))
            ++p;
    }
    if (p < n && m_text[p] == '.') {
        ++p;
        if (p < n && isDigit(m_text[p])) {
            while (p < n && isDigit(m_text[p]))
                ++p;
        } else {
            // A '.' with no digit after it ends the token, '.' included, and no exponent is
            // checked. For example, "1." gives length 2 and this fault.
            t.fault = ParseErrorCode::UnexpectedEndOfNumber;
            t.length = p - start;
            return;
        }
    }
    // An exponent missing its digits keeps the marker and any sign in the token. For example,
    // "1e+" has length 3 and UnexpectedEndOfNumber.
    if (p < n && (m_text[p] == 'e' || m_text[p] == 'E')) {
        ++p;
        if (p < n && (m_text[p] == '+' || m_text[p] == '-'))
            ++p;
        if (p < n && isDigit(m_text[p])) {
            while (p < n && isDigit(m_text[p]))
                ++p;
        } else {
            t.fault = ParseErrorCode::UnexpectedEndOfNumber;
        }
    }
    t.length = p - start;
}

void TolerantScanner::scanSlash(Token& t)
{
    const std::size_t start = t.offset;
    const std::size_t n = m_text.size();
    // A '/' followed by neither '/' nor '*' stays an Unrecognised token of length 1.
    t.kind = TokenKind::Unrecognised;
    t.length = 1;
    if (start + 1 < n && m_text[start + 1] == '/') {
        std::size_t p = start + 2;
        while (p < n && m_text[p] != '\n' && m_text[p] != '\r')
            ++p;
        t.kind = TokenKind::LineComment;
        t.length = p - start;
    } else if (start + 1 < n && m_text[start + 1] == '*') {
        const std::size_t close = m_text.find("*/", start + 2);
        t.kind = TokenKind::BlockComment;
        if (close == std::string_view::npos) {
            t.fault = ParseErrorCode::UnexpectedEndOfComment;
            // An unclosed block comment takes the rest of the text.
            t.length = n - start;
        } else {
            t.length = close + 2 - start;
        }
    }
}

void TolerantScanner::scanWord(Token& t)
{
    const std::size_t start = t.offset;
    const std::size_t n = m_text.size();
    std::size_t p = start + 1;
    // The word runs to the next ender byte. So "trueish" is one Unrecognised word, and only an
    // exact true, false or null becomes a keyword.
    while (p < n && !kWordEnder[static_cast<unsigned char>(m_text[p])])
        ++p;
    const std::string_view word = m_text.substr(start, p - start);
    t.kind = TokenKind::Unrecognised;
    if (word == "true")
        t.kind = TokenKind::True;
    else if (word == "false")
        t.kind = TokenKind::False;
    else if (word == "null")
        t.kind = TokenKind::Null;
    t.length = p - start;
}

std::string_view stringContents(std::string_view text, const Token& token)
{
    if (token.kind != TokenKind::String || token.length == 0)
        return {};
    // A String token lacks its closing quote exactly when its fault is UnexpectedEndOfString.
    // Every path that sets that fault ends the scan at once, so it is always the last fault.
    const bool closed = token.fault != ParseErrorCode::UnexpectedEndOfString;
    // For example, the closed "ab" has length 4 and yields 2 bytes from offset + 1. The
    // unterminated "ab has length 3 and also yields 2.
    return text.substr(token.offset + 1, token.length - (closed ? 2 : 1));
}

namespace {

// Appends a code point decoded from a \u escape. A low surrogate right after a high one
// (decoded earlier, possibly with a dropped bad escape between) joins it into one character,
// as the two UTF-16 code units would.
void appendEscapedCodePoint(std::string& out, std::uint32_t cp)
{
    // The code point is joined only when the last three bytes of out encode a high surrogate: lead
    // 0xED with a second byte of 0xA0..0xAF covers U+D800..U+DBFF.
    if (cp >= 0xDC00 && cp <= 0xDFFF && out.size() >= 3) {
        const auto* tail = reinterpret_cast<const unsigned char*>(out.data() + out.size() - 3);
        if (tail[0] == 0xED && (tail[1] & 0xF0) == 0xA0) {
            const std::uint32_t high = 0xD000 | ((tail[1] & 0x3Fu) << 6) | (tail[2] & 0x3Fu);
            out.resize(out.size() - 3);
            cp = 0x10000 + ((high - 0xD800) << 10) + (cp - 0xDC00);
        }
    }
    wtf8::appendCodePoint(out, cp);
}

char simpleEscape(char c)
{
    switch (c) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    // Returning 0 marks a character that is not a simple escape; the caller's if-init tests for
    // it.
    default: return 0;
    }
}

} // namespace

std::string_view decodeString(std::string_view text, const Token& token, std::string& buffer)
{
    const std::string_view s = stringContents(text, token);
    // Without a backslash, the undecoded contents are already the value, so no copy is made.
    if (!token.hasEscapes)
        return s;
    buffer.clear();
    std::size_t p = 0;
    while (p < s.size()) {
        const std::size_t slash = s.find('\\', p);
        // Copies the run before the next backslash, or the rest of the text when none remains.
        buffer.append(s.substr(p, slash == std::string_view::npos ? std::string_view::npos : slash - p));
        // A backslash as the very last byte is dropped.
        if (slash == std::string_view::npos || slash + 1 >= s.size())
            break;
        p = slash + 1;
        const char c = s[p];
        if (c == 'u') {
            ++p;
            const long cp = readHex4(s, p);
            if (cp >= 0)
                appendEscapedCodePoint(buffer, static_cast<std::uint32_t>(cp));
        } else if (const char e = simpleEscape(c)) {
            buffer.push_back(e);
            ++p;
        } else {
            p += utf8Length(s, p); // an invalid escape is dropped
        }
    }
    // The view points into buffer, so it stays valid only until buffer is next changed.
    return buffer;
}

} // namespace zendrel
