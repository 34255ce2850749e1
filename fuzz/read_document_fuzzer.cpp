// libFuzzer target: the tolerant scanner, the tolerant parse, the error locator and
// readDocument over arbitrary bytes, with cross-checks between them.

#include "fuzz_check.h"

#include "core/error_locator.h"
#include "core/read_document.h"
#include "core/tolerant_parse.h"
#include "core/tolerant_scanner.h"
#include "core/utf8_validate.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

using namespace zendrel;
using zendrel::fuzz::check;

namespace {

// True when `s` is well-formed WTF-8: valid UTF-8 except that surrogates may appear, but never
// a high surrogate directly followed by a low one (that pair must be one 4-byte character).
bool isWellFormedWtf8(std::string_view s)
{
    // Set when the previous character was a high surrogate.
    bool lastWasHigh = false;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The length comes from the lead byte. Any non-ASCII byte below 0xC0 gets 0 and fails at
        // once.
        std::size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        if (len == 0 || i + len > s.size())
            return false;
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
        // E2 82 AC builds 0x02, then 0x82, then 0x20AC.
        std::uint32_t cp = len == 1 ? b : b & (0xFF >> (len + 1));
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            // Every following byte must be a continuation byte, 10xxxxxx.
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Rejects overlong forms. C0 80 decodes to 0, below the 0x80 minimum for two bytes.
        static constexpr std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < minimum[len] || cp > 0x10FFFF)
            return false;
        const bool high = cp >= 0xD800 && cp <= 0xDBFF;
        // A lone low surrogate, or a high one followed by anything else, passes. Only the adjacent
        // pair fails, and any other character resets the flag.
        if (lastWasHigh && cp >= 0xDC00 && cp <= 0xDFFF)
            return false;
        lastWasHigh = high;
        i += len;
    }
    return true;
}

// The scanner's tokens tile the text exactly, and string values decode to well-formed WTF-8.
void checkScanner(std::string_view text, bool validUtf8)
{
    TolerantScanner scanner(text);
    // End of the previous token. Each token must start exactly here, so there are no gaps and no
    // overlaps.
    std::size_t expected = 0;
    std::string buffer;
    for (;;) {
        const Token t = scanner.next();
        check(t.offset == expected, "tokens tile the text");
        if (t.kind == TokenKind::EndOfText) {
            check(t.offset == text.size() && t.length == 0, "end of text at the end");
            break;
        }
        check(t.length > 0 && t.end() <= text.size(), "token inside the text");
        if (t.kind == TokenKind::String) {
            // `buffer` is scratch space for decoding, and the returned view may point into it.
            const std::string_view value = decodeString(text, t, buffer);
            // Well-formedness is required only when the input itself was valid UTF-8.
            if (validUtf8)
                check(isWellFormedWtf8(value), "decoded string is WTF-8");
        }
        expected = t.end();
    }
}

// Checks the event stream: containers pair up, events move forward, and an error-free parse
// accounts for every non-space byte exactly once.
class CheckingSink : public TolerantParseSink {
public:
    // Keeps only a view of the text, so the text must outlive the sink.
    CheckingSink(std::string_view text, bool commentsAllowed) : m_text(text), m_commentsAllowed(commentsAllowed) {}

    void onObjectBegin(std::size_t offset) override { open('{', offset); }
    void onObjectEnd(std::size_t offset, std::size_t length) override { close('{', '}', offset, length); }
    void onArrayBegin(std::size_t offset) override { open('[', offset); }
    void onArrayEnd(std::size_t offset, std::size_t length) override { close('[', ']', offset, length); }
    void onMemberName(const Token& name) override { cover(name.offset, name.length); }
    void onLiteral(const Token& value) override { cover(value.offset, value.length); }
    void onSeparator(char separator, std::size_t offset) override
    {
        check(m_text[offset] == separator, "separator at its offset");
        cover(offset, 1);
    }
    void onError(ParseErrorCode code, std::size_t offset, std::size_t length) override
    {
        check(!errorCodeName(code).empty(), "error code has a name");
        check(offset + length <= m_text.size(), "error inside the text");
        // The first call stores its offset, and later errors only raise the count.
        if (m_errors++ == 0)
            m_firstError = offset;
    }

    void finish() const
    {
        // Checked after the parse: every begin must have had an end, even when the input broke
        // off.
        check(m_open.empty(), "every container ends");
        // A zero-length end is one the text lacks, so it must come with an error.
        check(!m_unclosed || m_errors > 0, "unclosed only with an error");
        // For an error-free parse, whatever follows the last event up to the end of the text must
        // also be trivia.
        if (m_errors == 0)
            checkGap(m_text.size());
    }
    int errors() const { return m_errors; }
    std::size_t firstError() const { return m_firstError; }

private:
    void open(char bracket, std::size_t offset)
    {
        check(m_text[offset] == bracket, "begin at its bracket");
        m_open.push_back(bracket);
        cover(offset, 1);
    }
    // A zero-length end has no bracket in the text, so it sets `m_unclosed` and covers nothing.
    void close(char bracket, char closing, std::size_t offset, std::size_t length)
    {
        check(!m_open.empty() && m_open.back() == bracket, "ends pair with begins");
        m_open.pop_back();
        check(length == 0 || m_text[offset] == closing, "end at its bracket");
        m_unclosed = m_unclosed || length == 0;
        if (length != 0)
            cover(offset, length);
    }
    // Between two events of an error-free parse there is only trivia.
    void checkGap(std::size_t end) const
    {
        // Scans from the end of the last covered event, not from the start of the text.
        TolerantScanner scanner(m_text, m_covered);
        while (scanner.position() < end) {
            const Token t = scanner.next();
            const bool comment = t.kind == TokenKind::LineComment || t.kind == TokenKind::BlockComment;
            check(t.kind == TokenKind::Whitespace || t.kind == TokenKind::LineBreak || (comment && m_commentsAllowed),
                  "only trivia between events");
        }
        // The scan must land exactly on `end`. An event starting inside a trivia token fails here.
        check(scanner.position() == end, "trivia ends where the next event starts");
    }
    void cover(std::size_t offset, std::size_t length)
    {
        check(offset + length <= m_text.size(), "event inside the text");
        // After the first error only the bounds are checked. Events before it still get the order
        // and gap checks.
        if (m_errors == 0) {
            check(offset >= m_covered, "events in text order");
            checkGap(offset);
            m_covered = offset + length;
        }
    }

    std::string_view m_text;
    bool m_commentsAllowed;
    std::vector<char> m_open;
    // Offset just past the last event covered so far.
    std::size_t m_covered = 0;
    bool m_unclosed = false;
    int m_errors = 0;
    std::size_t m_firstError = 0;
};

// Objects share a shape exactly when they hold the same keys in the same order.
void checkShapes(const DocumentStore& store)
{
    // The two maps together check that shapes and key sequences match one to one.
    std::map<ShapeId, std::vector<KeyId>> keysOfShape;
    std::map<std::vector<KeyId>, ShapeId> shapeOfKeys;
    for (NodeId n = 0; n < store.valueCount(); ++n) {
        if (store.kind(n) != ValueKind::Object)
            continue;
        std::vector<KeyId> keys;
        // Keys are collected in member order, so the same keys in another order form another
        // sequence.
        for (std::size_t i = 0; i < store.size(n); ++i)
            keys.push_back(store.keyId(store.child(n, i)));
        ShapeId shape = store.shape(n);
        // An object has a shape exactly when it has at most kMaxShapedMembers members, so an empty
        // object has one.
        check((shape == kNoShape) == (keys.size() > kMaxShapedMembers), "every record-sized object has a shape");
        if (shape == kNoShape)
            continue;
        check(shape < store.shapeCount(), "shape ids are below the shape count");
        // When the shape was seen before, emplace returns the stored entry and that entry's keys
        // are compared.
        auto [byShape, newShape] = keysOfShape.emplace(shape, keys);
        check(newShape || byShape->second == keys, "one shape, one key sequence");
        auto [byKeys, newKeys] = shapeOfKeys.emplace(keys, shape);
        check(newKeys || byKeys->second == shape, "one key sequence, one shape");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const bool validUtf8 = isValidUtf8(text);
    // The scanner sees every input, valid UTF-8 or not.
    checkScanner(text, validUtf8);

    // The strict pass: comments are not trivia here.
    CheckingSink sink(text, false);
    tolerantParse(text, sink);
    sink.finish();

    const auto first = firstTolerantError(text);
    check(first.has_value() == (sink.errors() > 0), "first error agrees with the full parse");
    // `second` is the error offset, which must equal the full parse's first onError offset.
    check(!first || first->second == sink.firstError(), "first error offset agrees");
    const ParseError located = locateError(text);
    // Only the 1-based range is checked for any input. For a failing strict read, the located
    // error is compared below.
    check(located.line >= 1 && located.column >= 1, "located error is 1-based");

    // The lenient pass allows comments and trailing commas and is checked with its own sink.
    TolerantParseOptions lenient;
    lenient.allowComments = true;
    lenient.allowTrailingComma = true;
    CheckingSink lenientSink(text, true);
    tolerantParse(text, lenientSink, lenient);
    lenientSink.finish();

    // The readers take only what the file gateway lets through: valid UTF-8.
    if (!validUtf8)
        return 0;
    const ReadResult json = readDocument("f.json", text);
    check(json.store.has_value() != json.error.has_value(), "store or error");
    // The strict reader fails exactly when the strict tolerant parse reports an error.
    check(json.store.has_value() == !first.has_value(), "strict reader agrees with the tolerant parse");
    if (json.error)
        check(*json.error == located, "strict reader reports the located error");
    check(!json.store || !json.store->readOnly(), "a .json document is editable");
    if (json.store)
        checkShapes(*json.store);
    const ReadResult lines = readDocument("f.jsonl", text);
    check(lines.store.has_value() != lines.error.has_value(), "store or error (lines)");
    check(!lines.store || lines.store->readOnly(), "JSON Lines are read-only");
    // Any other extension: text that reads as JSON gives an editable store. Otherwise the result,
    // error included, equals the JSON Lines read.
    const ReadResult other = readDocument("f.log", text);
    check(other.store.has_value() != other.error.has_value(), "store or error (fallback)");
    if (json.store)
        check(other.store && !other.store->readOnly(), "fallback reads valid JSON as JSON");
    else
        check(other.store.has_value() == lines.store.has_value() && other.error == lines.error,
              "fallback ends as JSON Lines");
    return 0;
}
