/*
 * Drives a TolerantScanner and reports JSON structure to a TolerantParseSink, keeping open
 * containers in a string of kObject/kArray bytes instead of recursing. run opens the top value,
 * then repeatedly calls stepObject or stepArray for the innermost container. Each step handles one
 * member, one element or the close, and beginValue may push a new container. m_token always holds
 * the current significant token, and m_needsComma says whether the innermost container has already
 * had a value. No sink call is made once the sink is stopped.
 */
#include "core/tolerant_parse.h"

#include <string>

namespace zendrel {

namespace {

// The parse as a loop over an explicit stack of open containers, so depth costs one byte per
// level instead of a stack frame.
class TolerantParser {
public:
    TolerantParser(std::string_view text, TolerantParseSink& sink, TolerantParseOptions options)
        : m_scanner(text), m_sink(sink), m_options(options)
    {
    }

    void run();

private:
    static constexpr char kObject = 'o';
    static constexpr char kArray = 'a';

    bool is(TokenKind kind) const { return m_token.kind == kind; }
    void scanNext();
    void error(ParseErrorCode code);
    void skipUntil(TokenKind a, TokenKind b);
    bool beginValue();
    void stepObject();
    void stepArray();
    void finishContainer(TokenKind close, ParseErrorCode missing);

    TolerantScanner m_scanner;
    TolerantParseSink& m_sink;
    TolerantParseOptions m_options;
    Token m_token;
    std::string m_stack;        // one kObject or kArray per open container
    bool m_needsComma = false;  // of the innermost open container
};

void TolerantParser::error(ParseErrorCode code)
{
    if (!m_sink.stopped())
        m_sink.onError(code, m_token.offset, m_token.length);
}

// Reads the next token the grammar cares about, reporting on the way its scanner fault, every
// comment (when refused) and every unrecognised token.
void TolerantParser::scanNext()
{
    for (;;) {
        m_scanner.nextSignificant(m_token);
        // An unterminated comment is not reported as a scanner fault when comments are refused;
        // the refusal reported below stands for it.
        if (m_token.fault != ParseErrorCode::None
            && (m_token.fault != ParseErrorCode::UnexpectedEndOfComment || m_options.allowComments))
            error(m_token.fault);
        switch (m_token.kind) {
        case TokenKind::LineComment:
        case TokenKind::BlockComment:
            if (!m_options.allowComments)
                error(ParseErrorCode::InvalidCommentToken);
            break;
        case TokenKind::Unrecognised:
            error(ParseErrorCode::InvalidSymbol);
            break;
        default:
            // Only tokens the grammar uses end the loop; comments and unrecognised tokens are
            // reported and passed over.
            return;
        }
        if (m_sink.stopped())
            return;
    }
}

void TolerantParser::skipUntil(TokenKind a, TokenKind b)
{
    // Recovery drops tokens until the container's close, a comma or end of text, where the next
    // step can resume.
    while (!is(TokenKind::EndOfText) && !is(a) && !is(b) && !m_sink.stopped())
        scanNext();
}

// Starts the value at the current token: reports a literal and moves past it, or opens a
// container. False when the token cannot start a value.
bool TolerantParser::beginValue()
{
    switch (m_token.kind) {
    case TokenKind::OpenBrace:
    case TokenKind::OpenBracket: {
        const bool object = is(TokenKind::OpenBrace);
        if (!m_sink.stopped()) {
            if (object)
                m_sink.onObjectBegin(m_token.offset);
            else
                m_sink.onArrayBegin(m_token.offset);
        }
        m_stack.push_back(object ? kObject : kArray);
        // The new container has no value yet, so its first member needs no comma.
        m_needsComma = false;
        scanNext();
        return true;
    }
    case TokenKind::String:
    case TokenKind::Number:
    case TokenKind::True:
    case TokenKind::False:
    case TokenKind::Null:
        if (!m_sink.stopped())
            m_sink.onLiteral(m_token);
        scanNext();
        return true;
    default:
        return false;
    }
}

void TolerantParser::finishContainer(TokenKind close, ParseErrorCode missing)
{
    // Also reached at end of text: the container then ends with length 0 and the missing-close
    // error follows the end event. Either way the parent has now had a value, so it needs a comma.
    const bool closed = is(close);
    if (!m_sink.stopped()) {
        if (m_stack.back() == kObject)
            m_sink.onObjectEnd(m_token.offset, closed ? 1 : 0);
        else
            m_sink.onArrayEnd(m_token.offset, closed ? 1 : 0);
    }
    m_stack.pop_back();
    m_needsComma = true;
    if (closed)
        scanNext();
    else
        error(missing);
}

// One member of the innermost object, or its end.
void TolerantParser::stepObject()
{
    if (is(TokenKind::CloseBrace) || is(TokenKind::EndOfText))
        return finishContainer(TokenKind::CloseBrace, ParseErrorCode::CloseBraceExpected);
    if (is(TokenKind::Comma)) {
        // A leading or doubled comma, as in "[,1]" or "[1,,2]", is reported as a missing value but
        // is still emitted as a separator.
        if (!m_needsComma)
            error(ParseErrorCode::ValueExpected);
        if (!m_sink.stopped())
            m_sink.onSeparator(',', m_token.offset);
        scanNext();
        // Returning leaves the brace for the next step, which closes the object without a
        // PropertyNameExpected error.
        if (is(TokenKind::CloseBrace) && m_options.allowTrailingComma)
            return;
    } else if (m_needsComma) {
        error(ParseErrorCode::CommaExpected);
    }
    // Set before the member is read, so whatever follows, even after a skip, expects a comma
    // first.
    m_needsComma = true;
    if (!is(TokenKind::String)) {
        error(ParseErrorCode::PropertyNameExpected);
        // skipUntil stops at the close or a comma, and the next stepObject handles it.
        return skipUntil(TokenKind::CloseBrace, TokenKind::Comma);
    }
    if (!m_sink.stopped())
        m_sink.onMemberName(m_token);
    scanNext();
    if (!is(TokenKind::Colon)) {
        error(ParseErrorCode::ColonExpected);
        return skipUntil(TokenKind::CloseBrace, TokenKind::Comma);
    }
    if (!m_sink.stopped())
        m_sink.onSeparator(':', m_token.offset);
    scanNext();
    if (!beginValue()) {
        error(ParseErrorCode::ValueExpected);
        skipUntil(TokenKind::CloseBrace, TokenKind::Comma);
    }
}

// One element of the innermost array, or its end.
void TolerantParser::stepArray()
{
    if (is(TokenKind::CloseBracket) || is(TokenKind::EndOfText))
        return finishContainer(TokenKind::CloseBracket, ParseErrorCode::CloseBracketExpected);
    if (is(TokenKind::Comma)) {
        if (!m_needsComma)
            error(ParseErrorCode::ValueExpected);
        if (!m_sink.stopped())
            m_sink.onSeparator(',', m_token.offset);
        scanNext();
        if (is(TokenKind::CloseBracket) && m_options.allowTrailingComma)
            return;
    } else if (m_needsComma) {
        error(ParseErrorCode::CommaExpected);
    }
    m_needsComma = true;
    if (!beginValue()) {
        error(ParseErrorCode::ValueExpected);
        skipUntil(TokenKind::CloseBracket, TokenKind::Comma);
    }
}

void TolerantParser::run()
{
    scanNext();
    // The text must open with a value; otherwise a single ValueExpected is the whole report.
    if (is(TokenKind::EndOfText) || !beginValue()) {
        error(ParseErrorCode::ValueExpected);
        return;
    }
    while (!m_stack.empty()) {
        if (m_sink.stopped())
            return;
        if (m_stack.back() == kObject)
            stepObject();
        else
            stepArray();
    }
    // Anything after the top value gets a single EndOfFileExpected and is not parsed.
    if (!is(TokenKind::EndOfText))
        error(ParseErrorCode::EndOfFileExpected);
}

} // namespace

void tolerantParse(std::string_view text, TolerantParseSink& sink, TolerantParseOptions options)
{
    TolerantParser(text, sink, options).run();
}

} // namespace zendrel
