#pragma once
// A scanner that splits any byte text into JSON tokens, trivia included, and never fails:
// malformed input becomes tokens that carry a fault code.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zendrel {

// Syntax error codes of the tolerant scanner and parse; the numbers are stable.
enum class ParseErrorCode : std::uint8_t {
    None = 0,                    // no fault (scanner tokens only)
    InvalidSymbol = 1,           // a run of characters that is not JSON, a lone '-' or '/'
    InvalidNumberFormat = 2,     // a number token that does not convert (the grammar prevents it)
    PropertyNameExpected = 3,    // a member that does not start with a string
    ValueExpected = 4,           // a value is required here, or a comma with nothing before it
    ColonExpected = 5,           // a member name not followed by ':'
    CommaExpected = 6,           // two members or elements without a comma between them
    CloseBraceExpected = 7,      // the text ends inside an object
    CloseBracketExpected = 8,    // the text ends inside an array
    EndOfFileExpected = 9,       // a token after the complete root value
    InvalidCommentToken = 10,    // a comment where comments are refused
    UnexpectedEndOfComment = 11, // a block comment without its closing "*/"
    UnexpectedEndOfString = 12,  // a string not closed before a line break or the end of text
    UnexpectedEndOfNumber = 13,  // '.' or an exponent marker without a digit after it
    InvalidUnicode = 14,         // "\u" without four hexadecimal digits
    InvalidEscapeCharacter = 15, // a backslash followed by a character that is no escape
    InvalidCharacter = 16,       // a raw control character inside a string
};

// The exact name of a code ("InvalidSymbol", ...); empty for None.
std::string_view errorCodeName(ParseErrorCode code);

enum class TokenKind : std::uint8_t {
    OpenBrace,
    CloseBrace,
    OpenBracket,
    CloseBracket,
    Colon,
    Comma,
    String,       // from the opening quote to the closing quote, both included when present
    Number,
    True,
    False,
    Null,
    LineComment,  // "//" up to, not including, the line break
    BlockComment, // "/*" up to and including "*/", or to the end of text
    LineBreak,    // LF, CR, or CR LF as one token
    Whitespace,   // a run of spaces and tabs
    Unrecognised, // a word that is not a keyword, a '-' without a digit, a '/' alone
    EndOfText,    // length 0, at the end of the text
};

// One token. Offsets and lengths are byte counts into the scanned UTF-8 text.
struct Token {
    TokenKind kind = TokenKind::EndOfText;
    // The scanner's fault: None, UnexpectedEndOfComment (block comments), or 12..16. When a
    // string has several faults, the last one stands.
    ParseErrorCode fault = ParseErrorCode::None;
    // String tokens only: the contents hold a backslash, so the value must be decoded.
    bool hasEscapes = false;
    std::size_t offset = 0;
    std::size_t length = 0;

    std::size_t end() const { return offset + length; }
    std::string_view raw(std::string_view text) const { return text.substr(offset, length); }
};

class TolerantScanner {
public:
    explicit TolerantScanner(std::string_view text, std::size_t start = 0) : m_text(text), m_pos(start) {}

    // The next token, trivia included; EndOfText (repeatedly) once the text is used up.
    Token next()
    {
        Token t;
        next(t);
        return t;
    }
    // The next token that is neither Whitespace nor LineBreak.
    Token nextSignificant()
    {
        Token t;
        nextSignificant(t);
        return t;
    }
    // The same, overwriting `t` in place: the faster form for tight loops.
    void next(Token& t);
    void nextSignificant(Token& t);

    std::size_t position() const { return m_pos; }
    std::string_view text() const { return m_text; }

private:
    // Each completes `t`, whose offset is set, from the first byte's class.
    void scanString(Token& t);
    void scanNumber(Token& t);
    void scanSlash(Token& t);
    void scanWord(Token& t);
    void skipSpaceAndBreaks();

    std::string_view m_text;
    std::size_t m_pos;
};

// The contents of a String token between its quotes, undecoded (without the closing quote
// when the string is unterminated).
std::string_view stringContents(std::string_view text, const Token& token);

// The decoded value of a String token as WTF-8: escapes decoded, a \u surrogate pair joined into
// one character, a lone surrogate kept as its 3-byte form, invalid escapes dropped. Returns a
// view of the text itself when the token has no escapes, else of `buffer` (overwritten).
std::string_view decodeString(std::string_view text, const Token& token, std::string& buffer);

} // namespace zendrel
