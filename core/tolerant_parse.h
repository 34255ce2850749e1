#pragma once
// A parse of any text that reports JSON structure and syntax errors as events in text order,
// reads on after every error, and never recurses (any nesting depth is safe).

#include "core/tolerant_scanner.h"

#include <cstddef>
#include <string_view>

namespace zendrel {

struct TolerantParseOptions {
    bool allowComments = false;      // when false every comment is an InvalidCommentToken error
    bool allowTrailingComma = false; // when false "[1,]" and {"a":1,} are errors
};

// Receives the events of a tolerant parse. Every callback does nothing by default. All offsets
// and lengths are byte counts into the parsed text.
//
// For a text without errors the events cover every byte that is not space, tab, CR or LF,
// exactly once and in order: a value is either one onLiteral, or onObjectBegin ... onObjectEnd,
// or onArrayBegin ... onArrayEnd; an object's contents are, per member, onMemberName,
// onSeparator(':') and the value, with onSeparator(',') between members; an array's contents
// are its values with onSeparator(',') between them.
//
// After an error the events go on but need not describe a sensible tree; onObjectEnd and
// onArrayEnd still pair with every begin.
class TolerantParseSink {
public:
    virtual ~TolerantParseSink() = default;

    virtual void onObjectBegin(std::size_t /*offset*/) {}
    // `length` is 1 for the '}' and 0 when the object is left unclosed (then `offset` is the
    // token where the parse gave up on it, often the end of text).
    virtual void onObjectEnd(std::size_t /*offset*/, std::size_t /*length*/) {}
    // A member name: a String token, quotes included. decodeString(text, name, buffer) gives its
    // text; skip that when the name is not needed.
    virtual void onMemberName(const Token& /*name*/) {}
    virtual void onArrayBegin(std::size_t /*offset*/) {}
    virtual void onArrayEnd(std::size_t /*offset*/, std::size_t /*length*/) {}
    // A scalar value: String (quotes included), Number, True, False or Null.
    virtual void onLiteral(const Token& /*value*/) {}
    // ':' or ',' at `offset` (length 1).
    virtual void onSeparator(char /*separator*/, std::size_t /*offset*/) {}
    // A syntax error; `length` is that of the offending token (0 at the end of text).
    virtual void onError(ParseErrorCode /*code*/, std::size_t /*offset*/, std::size_t /*length*/) {}

    // Asks the parse to end before the next event; callable from any callback.
    void stop() { m_stopped = true; }
    bool stopped() const { return m_stopped; }

private:
    bool m_stopped = false;
};

// Parses `text` as one JSON value and reports its events to `sink` until the text ends or the
// sink stops the parse.
void tolerantParse(std::string_view text, TolerantParseSink& sink, TolerantParseOptions options = {});

} // namespace zendrel
