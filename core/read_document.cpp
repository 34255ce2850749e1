/*
 * Reads a file's text as strict JSON or as JSON Lines, choosing by file name, into a
 * DocumentBuilder store. A JSON Lines text becomes one root array with one element per non-blank
 * line. A syntax error comes back located as a ParseError, and cancellation is reported on its
 * own. readDocument wraps both readers and turns allocation and length failures into a failure
 * message.
 */
#include "core/read_document.h"

#include "core/document_builder.h"
#include "core/error_locator.h"
#include "core/unicode_space.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>

namespace zendrel {

namespace {

std::string lowerAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

bool endsWith(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool isBlank(std::string_view piece)
{
    return trimWideSpace(piece).empty();
}

ReadResult failure(std::int64_t line, std::int64_t column, std::string message)
{
    ReadResult r;
    r.error = ParseError{line, column, std::move(message)};
    return r;
}

} // namespace

ReadResult readJson(Text text, const std::atomic<bool>* cancel)
{
    // A null Text reads as an empty text, which fails and is then located.
    std::string_view view = text ? text->view() : std::string_view{};
    DocumentBuilder builder(text);
    builder.setCancel(cancel);
    ReadResult r;
    // Cancellation is checked before locating, so a stopped read is not reported as a syntax
    // error.
    if (builder.readValue(view.data(), view.data() + view.size()))
        r.store = builder.finish(/*readOnly=*/false);
    else if (builder.cancelled())
        r.cancelled = true;
    else
        r.error = locateError(view);
    return r;
}

ReadResult readJsonLines(Text text, const std::atomic<bool>* cancel)
{
    std::string_view view = text ? text->view() : std::string_view{};
    std::size_t pos = 0;
    // A leading UTF-8 byte order mark is skipped, so the first line parses.
    if (view.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
    DocumentBuilder builder(text);
    builder.setCancel(cancel);
    builder.beginRootArray();
    std::int64_t line = 0;
    while (pos <= view.size()) {
        // Runs of empty lines, common in logs, are counted without searching for their ends.
        for (; pos < view.size() && view[pos] == '\n'; ++pos) ++line;
        ++line;
        std::size_t lf = view.find('\n', pos);
        std::size_t pieceEnd = lf == std::string_view::npos ? view.size() : lf;
        std::string_view piece = view.substr(pos, pieceEnd - pos);
        // Lines ending in CRLF lose the carriage return.
        if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        if (!isBlank(piece) && !builder.readValue(piece.data(), piece.data() + piece.size())) {
            if (builder.cancelled()) {
                ReadResult cancelled;
                cancelled.cancelled = true;
                return cancelled;
            }
            auto located = firstTolerantError(piece);
            // The builder rejected the line, but the tolerant parse found no error position.
            if (!located) return failure(line, 1, "Invalid JSON");
            // The column is counted in UTF-16 units within the line.
            return failure(line, utf16ColumnOf(piece, located->second),
                           std::string(errorCodeName(located->first)));
        }
        if (lf == std::string_view::npos) break;
        pos = lf + 1;
    }
    builder.endRootArray();
    ReadResult r;
    r.store = builder.finish(/*readOnly=*/true);
    return r;
}

namespace {

ReadResult readByName(std::string_view fileName, Text text, const std::atomic<bool>* cancel)
{
    std::string lower = lowerAscii(fileName);
    // The extension is taken after the last dot, lowercased: "DATA.JSON" reads as strict JSON.
    std::size_t dot = lower.rfind('.');
    std::string_view extension = dot == std::string::npos ? std::string_view{} : std::string_view(lower).substr(dot + 1);
    if (extension == "json") return readJson(std::move(text), cancel);
    if (endsWith(lower, ".jsonl") || endsWith(lower, ".ndjson")) return readJsonLines(std::move(text), cancel);
    // text is not moved here, so the JSON Lines attempt below can still use it.
    ReadResult asJson = readJson(text, cancel);
    if (asJson.store || asJson.cancelled) return asJson;
    asJson = ReadResult(); // free the failed attempt before the second
    return readJsonLines(std::move(text), cancel);
}

ReadResult cannotHold(std::string message)
{
    ReadResult r;
    r.failure = std::move(message);
    return r;
}

} // namespace

ReadResult readDocument(std::string_view fileName, Text text, const std::atomic<bool>* cancel)
{
    try {
        return readByName(fileName, std::move(text), cancel);
    } catch (const std::bad_alloc&) {
        return cannotHold("Not enough memory to open " + std::string(fileName));
    } catch (const std::length_error&) {
        return cannotHold(std::string(fileName) + " holds more values than one document can hold");
    }
}

ReadResult readDocument(std::string_view fileName, std::string_view text)
{
    return readDocument(fileName, TextBuffer::fromString(text));
}

} // namespace zendrel
