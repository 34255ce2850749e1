/*
 * Converts a Path to its compact path-key text and back, and renders its display form. pathKey and
 * ancestorKeys build keys segment by segment through appendKeySegment, so the key of each prefix
 * is the start of the full key, closed with a bracket. pathFromKey runs PathKeyReader, a small
 * JSON reader that accepts only an array of strings and non-negative integers and decodes escapes
 * into WTF-8. displayPath goes through appendDisplaySegment, which writes identifier keys after a
 * dot and every other segment in brackets.
 */
#include "core/path.h"

#include "core/text_forms.h"
#include "core/wtf8.h"

#include <charconv>

namespace zendrel {

namespace {

// ASCII only: "rows" and "_a1" qualify and are dotted; "1a", "b-c" and "first name" are not
// identifiers and get bracketed.
bool isIdentifier(std::string_view key)
{
    auto start = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; };
    if (key.empty() || !start(key[0])) return false;
    for (char c : key)
        if (!start(c) && !(c >= '0' && c <= '9')) return false;
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a JSON array of strings and non-negative integers; strings come back as WTF-8.
class PathKeyReader {
public:
    explicit PathKeyReader(std::string_view text) : m_s(text) {}

    // The whole text must be one array with nothing after it but whitespace; "[]" gives the empty
    // path, and "[1,]" fails because readSegment then meets the closing bracket.
    std::optional<Path> read()
    {
        Path path;
        skipSpace();
        if (!take('[')) return std::nullopt;
        skipSpace();
        if (!take(']')) {
            do {
                skipSpace();
                std::optional<PathSegment> segment = readSegment();
                if (!segment) return std::nullopt;
                path.push_back(std::move(*segment));
                skipSpace();
            } while (take(','));
            if (!take(']')) return std::nullopt;
        }
        skipSpace();
        if (m_i != m_s.size()) return std::nullopt;
        return path;
    }

private:
    bool take(char c)
    {
        if (m_i < m_s.size() && m_s[m_i] == c) {
            ++m_i;
            return true;
        }
        return false;
    }

    void skipSpace()
    {
        while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\t' || m_s[m_i] == '\n' || m_s[m_i] == '\r')) ++m_i;
    }

    std::optional<PathSegment> readSegment()
    {
        if (m_i < m_s.size() && m_s[m_i] == '"') {
            std::string key;
            if (!readString(key)) return std::nullopt;
            return PathSegment::ofKey(std::move(key));
        }
        std::size_t start = m_i;
        while (m_i < m_s.size() && m_s[m_i] >= '0' && m_s[m_i] <= '9') ++m_i;
        std::size_t len = m_i - start;
        // As in JSON, "0" is accepted but "01" is not; "-1" has no digit run and fails here, and
        // "1.5" reads 1 and then fails in read at the dot.
        if (len == 0 || (len > 1 && m_s[start] == '0')) return std::nullopt;
        std::uint64_t index = 0;
        auto r = std::from_chars(m_s.data() + start, m_s.data() + m_i, index);
        // from_chars reports out of range above 18446744073709551615.
        if (r.ec != std::errc()) return std::nullopt; // too large
        return PathSegment::ofIndex(index);
    }

    bool readString(std::string& out)
    {
        ++m_i; // opening quote
        while (m_i < m_s.size()) {
            char c = m_s[m_i];
            if (c == '"') {
                ++m_i;
                return true;
            }
            // Raw control characters are invalid inside a JSON string.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                std::size_t run = m_i;
                while (m_i < m_s.size() && m_s[m_i] != '"' && m_s[m_i] != '\\' && static_cast<unsigned char>(m_s[m_i]) >= 0x20)
                    ++m_i;
                out.append(m_s.substr(run, m_i - run));
                continue;
            }
            if (!readEscape(out)) return false;
        }
        return false;
    }

    bool readEscape(std::string& out)
    {
        if (++m_i >= m_s.size()) return false;
        char c = m_s[m_i++];
        switch (c) {
        case '"': out.push_back('"'); return true;
        case '\\': out.push_back('\\'); return true;
        case '/': out.push_back('/'); return true;
        case 'b': out.push_back('\b'); return true;
        case 'f': out.push_back('\f'); return true;
        case 'n': out.push_back('\n'); return true;
        case 'r': out.push_back('\r'); return true;
        case 't': out.push_back('\t'); return true;
        case 'u': break;
        default: return false;
        }
        int unit = readHex4();
        if (unit < 0) return false;
        char32_t cp = static_cast<char32_t>(unit);
        if (wtf8::isHighSurrogate(cp) && m_i + 6 <= m_s.size() && m_s[m_i] == '\\' && m_s[m_i + 1] == 'u') {
            std::size_t save = m_i;
            m_i += 2;
            int low = readHex4();
            if (low >= 0 && wtf8::isLowSurrogate(static_cast<char32_t>(low)))
                cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
            else
                m_i = save;
        }
        wtf8::appendCodePoint(out, cp);
        return true;
    }

    // The value of four hexadecimal digits, or -1.
    int readHex4()
    {
        // On any failure m_i stays put; it advances only after four valid digits.
        if (m_i + 4 > m_s.size()) return -1;
        int v = 0;
        for (int k = 0; k < 4; ++k) {
            int h = hexValue(m_s[m_i + k]);
            if (h < 0) return -1;
            v = v * 16 + h;
        }
        m_i += 4;
        return v;
    }

    std::string_view m_s;
    std::size_t m_i = 0;
};

} // namespace

std::string pathKey(const Path& path)
{
    std::string out = "[";
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (i > 0) out.push_back(',');
        appendKeySegment(out, path[i]);
    }
    out.push_back(']');
    return out;
}

std::optional<Path> pathFromKey(std::string_view key)
{
    return PathKeyReader(key).read();
}

// The full path's own key is excluded: ["rows",0,"id"] gives [], ["rows"] and ["rows",0]; an empty
// path gives no keys.
std::vector<std::string> ancestorKeys(const Path& path)
{
    std::vector<std::string> keys;
    keys.reserve(path.size());
    std::string prefix = "["; // the path key being built, without its closing bracket
    for (std::size_t i = 0; i < path.size(); ++i) {
        keys.push_back(prefix + "]");
        if (i > 0) prefix.push_back(',');
        appendKeySegment(prefix, path[i]);
    }
    return keys;
}

std::string displayPath(const Path& path)
{
    if (path.empty()) return "$";
    std::string out;
    // Every segment appends at least one character, so only the first sees an empty output and
    // skips the dot, giving rows[0].id.
    for (const PathSegment& segment : path) appendDisplaySegment(out, segment, out.empty());
    return out;
}

void appendKeySegment(std::string& out, const PathSegment& segment)
{
    if (segment.isIndex) {
        // 24 bytes hold the 20 digits of the largest uint64.
        char buf[24];
        auto r = std::to_chars(buf, buf + sizeof buf, segment.index);
        out.append(buf, r.ptr);
    } else {
        appendJsonString(out, segment.key);
    }
}

void appendDisplaySegment(std::string& out, const PathSegment& segment, bool first)
{
    if (segment.isIndex) {
        out.push_back('[');
        appendKeySegment(out, segment);
        out.push_back(']');
    } else if (isIdentifier(segment.key)) {
        if (!first) out.push_back('.');
        out.append(segment.key);
    } else {
        out.push_back('[');
        appendJsonString(out, segment.key);
        out.push_back(']');
    }
}

} // namespace zendrel
