/*
 * Finds the first error the tolerant parser reports and turns its byte offset into a 1-based line
 * and a UTF-16 column. Lines are counted by LF bytes, and columns by the UTF-16 units of the
 * characters between the last LF and the offset.
 */
#include "core/error_locator.h"

#include <algorithm>

namespace zendrel {

namespace {

// Keeps the first error and ends the parse there.
class FirstErrorSink : public TolerantParseSink {
public:
    void onError(ParseErrorCode code, std::size_t offset, std::size_t) override
    {
        m_error = {code, offset};
        // Ending the parse here keeps the reported error the first one.
        stop();
    }
    std::optional<std::pair<ParseErrorCode, std::size_t>> m_error;
};

} // namespace

std::optional<std::pair<ParseErrorCode, std::size_t>> firstTolerantError(std::string_view text)
{
    FirstErrorSink sink;
    tolerantParse(text, sink);
    return sink.m_error;
}

std::int64_t utf16ColumnOf(std::string_view text, std::size_t byteOffset)
{
    // An offset past the end is clamped to the text's end.
    byteOffset = std::min(byteOffset, text.size());
    const std::size_t lastLf = text.substr(0, byteOffset).rfind('\n');
    const std::size_t lineStart = lastLf == std::string_view::npos ? 0 : lastLf + 1;
    std::size_t units = 0;
    for (std::size_t p = lineStart; p < byteOffset; ++p) {
        const auto c = static_cast<unsigned char>(text[p]);
        if ((c & 0xC0) != 0x80) // every character but its continuation bytes
            units += c >= 0xF0 ? 2 : 1;
    }
    return static_cast<std::int64_t>(units + 1);
}

ParseError parseErrorAt(std::string_view text, ParseErrorCode code, std::size_t byteOffset)
{
    byteOffset = std::min(byteOffset, text.size());
    ParseError error;
    const auto lfs = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(byteOffset), '\n');
    error.line = static_cast<std::int64_t>(lfs) + 1;
    error.column = utf16ColumnOf(text, byteOffset);
    error.message = std::string(errorCodeName(code));
    return error;
}

ParseError locateError(std::string_view text)
{
    const auto first = firstTolerantError(text);
    if (!first)
        return ParseError{1, 1, "Invalid JSON"};
    return parseErrorAt(text, first->first, first->second);
}

} // namespace zendrel
