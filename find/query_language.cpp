/*
 * Parses a path query text into a ParsedQuery: a `$`, then segments started by `.`, `..` or `[`,
 * each a member name, a wildcard, an integer index or a filter `?(@path op literal)`. The parser
 * walks UTF-16 units with one cursor and stops at the first failing read, which leaves a message
 * and a 1-based position. Slices, unions, function calls, negation, `&&`, `||`, `=~`, nested
 * filters and descent inside filters are recognised and refused with the kRefused prefix. The
 * UTF-8 entry points convert to UTF-16 first, and checkQuery turns a std::exception raised on the
 * way into an error at position 1.
 */
#include "find/query_language.h"

#include "core/number_text.h"
#include "core/wtf8.h"

#include <cmath>
#include <exception>

namespace zendrel {

namespace {

// Prefix of every message for syntax that is recognised but refused, so such cases share one
// wording.
constexpr std::string_view kRefused = "Not supported in this version: ";

// Only space and tab are skipped; a newline or other whitespace fails wherever a token is
// expected.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
// `$` counts as a name start, so `$.$x` reads member `$x`; names are ASCII only, so `.é` fails.
bool isNameStart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'$'; }
bool isNameChar(char16_t c) { return isNameStart(c) || isDigit(c); }
bool isQuote(char16_t c) { return c == u'\'' || c == u'"'; }

int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// 2.0 and -0 pass; 1.5, infinities and NaN fail.
bool isIntegral(double v) { return std::isfinite(v) && v == std::trunc(v); }

// One left-to-right pass over the text; every read function returns false after recording the
// first error.
class QueryParser {
public:
    explicit QueryParser(std::u16string_view text) : m_s(text) {}

    QueryParse parse()
    {
        ParsedQuery query;
        // On failure the recorded error is moved out; a successful query converts to QueryParse
        // directly.
        if (!readQuery(query)) return QueryParse::failure(std::move(m_error));
        return query;
    }

private:
    bool readQuery(ParsedQuery& query)
    {
        // Blanks may come before `$`; a text of only blanks is reported as empty at the position
        // after them.
        skipBlanks();
        if (atEnd()) return fail("Empty query — start with $", m_i);
        if (peek() != u'$') return fail("Query must start with $", m_i);
        ++m_i;
        for (;;) {
            skipBlanks();
            // Trailing blanks are allowed, and `$` alone parses to a query with no segments.
            if (atEnd()) return true;
            QuerySegment segment;
            // `..` is tested before `.`, so `$..a` is one descending member segment and not an
            // empty name.
            if (peek() == u'.' && peek(1) == u'.') {
                m_i += 2;
                segment.descend = true;
                if (!readDescendSelector(segment)) return false;
            } else if (peek() == u'.') {
                ++m_i;
                if (!readWildcardOrName(segment, "expected a member name or * after .")) return false;
            } else if (peek() == u'[') {
                if (!readBracketSelector(segment)) return false;
            } else {
                // `$a` fails here with position 2, at the `a`.
                return fail("Unexpected character '" + charText(m_i) + "'", m_i);
            }
            query.segments.push_back(std::move(segment));
        }
    }

    bool readDescendSelector(QuerySegment& segment)
    {
        // After `..` a bracket selector may follow directly, as in `$..[0]`.
        if (peek() == u'[') return readBracketSelector(segment);
        return readWildcardOrName(segment, "recursive descent needs a name, *, or [selector]");
    }

    // After `.` or `..`: `*` or a member name, else `error` at the character found.
    bool readWildcardOrName(QuerySegment& segment, const char* error)
    {
        if (peek() == u'*') {
            ++m_i;
            segment.kind = QuerySegment::Kind::Wildcard;
            return true;
        }
        // `$.1` fails at the `1` with the caller's message.
        if (!isNameStart(peek())) return fail(error, m_i);
        return readSegmentName(segment);
    }

    bool readSegmentName(QuerySegment& segment)
    {
        segment.kind = QuerySegment::Kind::Member;
        segment.name = readName();
        // The name is read first, so `.f(` is reported at the `(`.
        if (peek() == u'(') return fail(std::string(kRefused) + "function calls", m_i);
        return true;
    }

    bool readBracketSelector(QuerySegment& segment)
    {
        // The opening bracket's position is kept so that an unclosed selector is reported there.
        const std::size_t open = m_i;
        ++m_i;
        skipBlanks();
        if (atEnd()) return fail("unterminated [ selector", m_i);
        const char16_t c = peek();
        if (c == u'*') {
            ++m_i;
            segment.kind = QuerySegment::Kind::Wildcard;
        } else if (c == u'?') {
            ++m_i;
            // No blanks are skipped here: `[? (` fails.
            if (peek() != u'(') return fail("expected ( after ?", m_i);
            ++m_i;
            segment.kind = QuerySegment::Kind::Filter;
            if (!readPredicate(segment.predicate)) return false;
            skipBlanks();
            if (peek() != u')') return fail("expected ) to close the filter", m_i);
            ++m_i;
        } else if (isQuote(c)) {
            segment.kind = QuerySegment::Kind::Member;
            if (!readString(segment.name)) return false;
        } else if (c == u':') {
            // A leading `:` is an open-start slice.
            return fail(std::string(kRefused) + "array slices", m_i);
        } else if (startsNumber()) {
            segment.kind = QuerySegment::Kind::Index;
            segment.index = readNumber();
            // Reported at the first unit after `[`: `$[1.5]` gives position 3, the `1`.
            if (!isIntegral(segment.index)) return fail("array index must be an integer", open + 1);
        } else {
            return fail("unexpected '" + charText(m_i) + "' in [ selector", m_i);
        }
        skipBlanks();
        // After the selector only blanks may come before `]`; `[0 x]` is reported at its `[` as
        // unterminated.
        if (peek() == u':') return fail(std::string(kRefused) + "array slices", m_i);
        if (peek() == u',') return fail(std::string(kRefused) + "union selectors", m_i);
        if (peek() != u']') return fail("unterminated [ selector", open);
        ++m_i;
        return true;
    }

    bool readPredicate(Predicate& predicate)
    {
        skipBlanks();
        // Negation is checked before `@`, so `!@.a` gets the refusal rather than the `@` message.
        if (peek() == u'!') return fail(std::string(kRefused) + "negation (!)", m_i);
        if (peek() != u'@') return fail("filter predicate must start with @", m_i);
        ++m_i;
        // Steps follow `@` with no blanks between them: `@ .a)` leaves `.a` unread and then fails
        // as a missing operator at the `.`.
        while (peek() == u'.' || peek() == u'[') {
            PredicateStep step;
            if (!(peek() == u'.' ? readPredicateDotStep(step) : readPredicateBracketStep(step))) return false;
            predicate.path.push_back(std::move(step));
        }
        skipBlanks();
        if (refusedCombinator(/*afterPath=*/true)) return false;
        // A bare path such as `@.a)` ends here, leaving op and literal at their defaults.
        if (peek() == u')') return true;
        if (!readOperator(predicate)) return false;
        skipBlanks();
        if (!readLiteral(predicate.literal)) return false;
        skipBlanks();
        return !refusedCombinator(/*afterPath=*/false);
    }

    bool readPredicateDotStep(PredicateStep& step)
    {
        // `@..` is refused before the first dot is consumed.
        if (peek(1) == u'.') return fail(std::string(kRefused) + "recursive descent inside filters", m_i);
        ++m_i;
        if (!isNameStart(peek())) return fail("expected a member name after @.", m_i);
        step.kind = PredicateStep::Kind::Member;
        step.name = readName();
        return true;
    }

    bool readPredicateBracketStep(PredicateStep& step)
    {
        ++m_i;
        skipBlanks();
        const char16_t c = peek();
        if (!atEnd() && c == u'?') return fail(std::string(kRefused) + "nested filters", m_i);
        if (!atEnd() && isQuote(c)) {
            step.kind = PredicateStep::Kind::Member;
            if (!readString(step.name)) return false;
        } else if (startsNumber()) {
            step.kind = PredicateStep::Kind::Index;
            step.index = readNumber();
            // Unlike a segment index, this is reported after the number.
            if (!isIntegral(step.index)) return fail("array index must be an integer", m_i);
        } else if (!atEnd() && c == u'*') {
            ++m_i;
            step.kind = PredicateStep::Kind::Wildcard;
        } else {
            // At the end of the text the message shows empty quotes.
            return fail("unexpected '" + (atEnd() ? std::string() : charText(m_i)) + "' in @[ selector", m_i);
        }
        skipBlanks();
        if (peek() != u']') return fail("unterminated [ selector in predicate", m_i);
        ++m_i;
        return true;
    }

    // Fails on `&&`, `||` and, right after the path, `=~`.
    bool refusedCombinator(bool afterPath)
    {
        // Returns true when something was refused, so callers read true as stop; fail itself
        // returns false.
        if (peek() == u'&' && peek(1) == u'&') return !fail(std::string(kRefused) + "&& combinators", m_i);
        if (peek() == u'|' && peek(1) == u'|') return !fail(std::string(kRefused) + "|| combinators", m_i);
        if (afterPath && peek() == u'=' && peek(1) == u'~')
            return !fail(std::string(kRefused) + "regex match (=~)", m_i);
        return false;
    }

    bool readOperator(Predicate& predicate)
    {
        // Two-unit operators come first, so `@.a<=1` is not read as `<` followed by the literal
        // `=1`.
        static constexpr struct {
            std::u16string_view text;
            CompareOp op;
        } kOperators[] = {{u"==", CompareOp::Equal},     {u"!=", CompareOp::NotEqual},
                          {u"<=", CompareOp::LessEqual}, {u">=", CompareOp::GreaterEqual},
                          {u"<", CompareOp::Less},       {u">", CompareOp::Greater}};
        for (const auto& candidate : kOperators) {
            if (m_s.substr(m_i, candidate.text.size()) == candidate.text) {
                m_i += candidate.text.size();
                predicate.op = candidate.op;
                return true;
            }
        }
        // A lone `=` gets a hint instead of the generic message.
        if (peek() == u'=') return fail("use == for equality, not =", m_i);
        return fail("expected a comparison operator, got '" + gotText(m_i) + "'", m_i);
    }

    bool readLiteral(Scalar& literal)
    {
        if (!atEnd() && isQuote(peek())) {
            literal.kind = ValueKind::String;
            return readString(literal.string);
        }
        // Keywords match as prefixes: `== trueish` reads `true`, and the filter then fails at `i`
        // for a missing `)`.
        for (auto [word, value] : {std::pair{std::u16string_view(u"true"), Scalar::fromBool(true)},
                                   std::pair{std::u16string_view(u"false"), Scalar::fromBool(false)},
                                   std::pair{std::u16string_view(u"null"), Scalar::null()}}) {
            if (m_s.substr(m_i, word.size()) == word) {
                m_i += word.size();
                literal = value;
                return true;
            }
        }
        // startsNumber needs a digit first or right after `-`, so `.5` and `-.5` fail here.
        if (startsNumber()) {
            literal = Scalar::fromNumber(readNumber());
            return true;
        }
        return fail("expected a string, number, true, false, or null, got '" + gotText(m_i) + "'", m_i);
    }

    // A quoted string with its escapes; the text comes back as WTF-8.
    bool readString(std::string& out)
    {
        const std::size_t open = m_i;
        // The opening quote picks the closing one; the other quote kind inside is kept as it is.
        const char16_t quote = m_s[m_i++];
        std::u16string text;
        for (;;) {
            if (atEnd()) return fail("unterminated string", open);
            char16_t c = m_s[m_i];
            if (c == quote) {
                ++m_i;
                break;
            }
            if (c != u'\\') {
                text.push_back(c);
                ++m_i;
                continue;
            }
            if (m_i + 1 >= m_s.size()) return fail("unterminated string", open);
            char16_t e = m_s[m_i + 1];
            if (e == u'u') {
                int unit = 0;
                for (std::size_t k = 2; k < 6; ++k) {
                    int h = m_i + k < m_s.size() ? hexValue(m_s[m_i + k]) : -1;
                    // Reported at the backslash.
                    if (h < 0) return fail("invalid \\u escape", m_i);
                    unit = unit * 16 + h;
                }
                text.push_back(static_cast<char16_t>(unit));
                m_i += 6;
                continue;
            }
            // Other escaped units stand for themselves, so `\'`, `\"` and `\\` give the character,
            // and `\b` gives `b`.
            text.push_back(e == u'n' ? u'\n' : e == u't' ? u'\t' : e == u'r' ? u'\r' : e);
            m_i += 2;
        }
        out = wtf8::fromUtf16(text);
        return true;
    }

    bool startsNumber() const { return isDigit(peek()) || (peek() == u'-' && isDigit(peek(1))); }

    // An optional `-`, digits, `.` and digits, `e` with an optional sign and digits; a `.` or
    // `e` that no digit follows is left unread.
    double readNumber()
    {
        const std::size_t start = m_i;
        if (peek() == u'-') ++m_i;
        while (isDigit(peek())) ++m_i;
        // `[2e]` reads just `2` and leaves `e`, which then fails as an unterminated selector.
        if (peek() == u'.' && isDigit(peek(1))) {
            m_i += 2;
            while (isDigit(peek())) ++m_i;
        }
        if (peek() == u'e' || peek() == u'E') {
            // digits is the position of the first unit after `e` and its optional sign.
            std::size_t digits = m_i + 1 + ((peek(1) == u'+' || peek(1) == u'-') ? 1 : 0);
            if (digits < m_s.size() && isDigit(m_s[digits])) {
                m_i = digits;
                while (isDigit(peek())) ++m_i;
            }
        }
        // The digits, sign, `.` and `e` read are all ASCII, so narrowing each unit to char loses
        // nothing.
        std::string literal(m_s.begin() + start, m_s.begin() + m_i); // ASCII only
        return decimalValue(literal);
    }

    std::string readName()
    {
        const std::size_t start = m_i;
        while (isNameChar(peek())) ++m_i;
        return std::string(m_s.begin() + start, m_s.begin() + m_i); // ASCII only
    }

    // The whole character at `at` as UTF-8: both halves of a surrogate pair, U+FFFD for a lone one.
    std::string charText(std::size_t at) const
    {
        char32_t c = m_s[at];
        // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600.
        if (wtf8::isHighSurrogate(c) && at + 1 < m_s.size() && wtf8::isLowSurrogate(m_s[at + 1]))
            c = 0x10000 + ((c - 0xD800) << 10) + (m_s[at + 1] - 0xDC00);
        else if (wtf8::isSurrogate(c))
            c = wtf8::kReplacement;
        std::string out;
        wtf8::appendCodePoint(out, c);
        return out;
    }

    // Past the text the message names the end instead of a character.
    std::string gotText(std::size_t at) const { return at < m_s.size() ? charText(at) : "end of query"; }

    bool fail(std::string message, std::size_t at)
    {
        // Positions are 1-based: an error at unit 0 is reported as 1.
        m_error = QueryError{std::move(message), at + 1};
        return false;
    }

    bool atEnd() const { return m_i >= m_s.size(); }
    // The unit `ahead` places on, or NUL past the end (NUL begins no token, so it only fails).
    char16_t peek(std::size_t ahead = 0) const { return m_i + ahead < m_s.size() ? m_s[m_i + ahead] : u'\0'; }
    void skipBlanks()
    {
        while (!atEnd() && isBlank(m_s[m_i])) ++m_i;
    }

    std::u16string_view m_s;
    std::size_t m_i = 0;
    QueryError m_error;
};

} // namespace

QueryParse parseQuery(std::u16string_view text)
{
    return QueryParser(text).parse();
}

QueryParse parseQuery(std::string_view text)
{
    // Error positions count units of the converted UTF-16 text, not UTF-8 bytes.
    return parseQuery(wtf8::toUtf16(text));
}

std::optional<QueryError> checkQuery(std::u16string_view text)
{
    // Any std::exception raised while parsing becomes an error at position 1.
    try {
        QueryParse parsed = parseQuery(text);
        if (!parsed) return parsed.error();
        return std::nullopt;
    } catch (const std::exception& e) {
        return QueryError{e.what(), 1};
    }
}

std::optional<QueryError> checkQuery(std::string_view text)
{
    try {
        // This try also covers the UTF-8 to UTF-16 conversion.
        return checkQuery(wtf8::toUtf16(text));
    } catch (const std::exception& e) {
        return QueryError{e.what(), 1};
    }
}

} // namespace zendrel
