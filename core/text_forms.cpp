/*
 * Turns store nodes and standalone scalars into text: escaped JSON strings, scalar text, compact
 * or indented JSON, container summaries and length-bounded previews. JsonWriter walks a node with
 * a vector of frames instead of recursion. It writes into one string that is either returned whole
 * or handed to a TextSink in chunks, and it stops once the sink returns false. PreviewWriter
 * recurses at most two container levels and keeps a running UTF-16 length, so it can stop as soon
 * as its limit is passed. Both go through appendJsonString and appendScalarJson, so strings and
 * infinities render the same way in every form.
 */
#include "core/text_forms.h"

#include "core/number_text.h"
#include "core/wtf8.h"

#include <array>
#include <cmath>
#include <vector>

namespace zendrel {

namespace {

// Bytes the string escaper must look at: control characters, quote, backslash, and 0xED,
// the lead byte of every surrogate's 3-byte sequence.
constexpr std::array<bool, 256> makeSpecialBytes()
{
    // Value-initialised, so every byte not marked below is ordinary and gets copied in runs.
    std::array<bool, 256> t{};
    for (int b = 0; b < 0x20; ++b) t[b] = true;
    t['"'] = t['\\'] = t[0xED] = true;
    return t;
}
constexpr std::array<bool, 256> kSpecial = makeSpecialBytes();

void appendHexEscape(std::string& out, unsigned unit)
{
    static constexpr char kHex[] = "0123456789abcdef";
    char b[6] = {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF], kHex[(unit >> 4) & 0xF],
                 kHex[unit & 0xF]};
    out.append(b, 6);
}

void appendControlEscape(std::string& out, unsigned char b)
{
    switch (b) {
    case '"': out.append("\\\""); break;
    case '\\': out.append("\\\\"); break;
    case '\b': out.append("\\b"); break;
    case '\f': out.append("\\f"); break;
    case '\n': out.append("\\n"); break;
    case '\r': out.append("\\r"); break;
    case '\t': out.append("\\t"); break;
    default: appendHexEscape(out, b); break;
    }
}

// The surrogate encoded at `s[i]` (a 0xED byte), or 0 when the bytes there are no surrogate.
char32_t surrogateAt(std::string_view s, std::size_t i)
{
    // Two bytes must follow s[i]; a 0xED in either of the last two positions counts as no
    // surrogate.
    if (i + 2 >= s.size()) return 0;
    auto b1 = static_cast<unsigned char>(s[i + 1]);
    auto b2 = static_cast<unsigned char>(s[i + 2]);
    // A second byte in A0..BF is what separates U+D800..U+DFFF from the ordinary U+D000..U+D7FF,
    // whose second byte is 80..9F. The return rebuilds the code point, so ED A0 80 gives 0xD800.
    if (b1 < 0xA0 || b1 > 0xBF || (b2 & 0xC0) != 0x80) return 0;
    return 0xD000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
}

void appendScalarJson(std::string& out, const DocumentStore& store, NodeId n)
{
    switch (store.kind(n)) {
    case ValueKind::String: appendJsonString(out, store.string(n)); break;
    case ValueKind::Number: {
        double v = store.number(n);
        // An infinite number has no JSON form, so it is written as null, as in appendJsonText.
        if (std::isinf(v)) out.append("null");
        else appendNumberText(out, v);
        break;
    }
    case ValueKind::Boolean: out.append(store.boolean(n) ? "true" : "false"); break;
    case ValueKind::Null: out.append("null"); break;
    case ValueKind::Object: out.append("{}"); break; // only reached for empty containers
    case ValueKind::Array: out.append("[]"); break;
    }
}

// Writes the JSON text of a node into `out`, handing full chunks to `sink` when there is one.
class JsonWriter {
public:
    JsonWriter(const DocumentStore& store, JsonLayout layout, std::string& out, const TextSink* sink,
               std::size_t chunkBytes)
        : m_store(store), m_indented(layout == JsonLayout::Indented), m_out(out), m_sink(sink),
          m_chunkBytes(chunkBytes)
    {
    }

    // Returns false when the sink stopped the writing.
    bool write(NodeId node)
    {
        // A scalar or an empty container is finished here in full, so only the final flush
        // remains.
        if (!openValue(node)) return flushAll();
        while (!m_stack.empty() && !m_stopped) {
            Frame& f = m_stack.back();
            // All children are written, so the container is closed and popped, and the loop
            // resumes its parent's frame.
            if (f.next == f.size) {
                closeContainer();
                continue;
            }
            NodeId child = m_store.child(f.node, f.next);
            bool isObject = f.isObject;
            // next is advanced before openValue, because its push may reallocate m_stack and leave
            // f dangling.
            if (f.next++ > 0) m_out.push_back(',');
            // The frame is still on the stack, so m_stack.size() is the child's depth: a top-level
            // member is indented two spaces.
            newLine(m_stack.size());
            if (isObject) {
                appendJsonString(m_out, m_store.key(child));
                m_out.append(m_indented ? ": " : ":");
            }
            openValue(child); // may push: `f` is not used after this
            // The buffer is checked once per child, so a flushed chunk is at least chunkBytes long
            // and overshoots by what one step appended.
            maybeFlush();
        }
        return flushAll();
    }

private:
    struct Frame {
        NodeId node;
        std::size_t next;
        std::size_t size;
        bool isObject;
    };

    // Writes a scalar or an empty container whole, or opens a non-empty one; true if opened.
    bool openValue(NodeId n)
    {
        ValueKind kind = m_store.kind(n);
        // A scalar counts as size 0, so it takes the same write-whole path as an empty container.
        std::size_t size = isContainer(kind) ? m_store.size(n) : 0;
        if (size == 0) {
            appendScalarJson(m_out, m_store, n);
            return false;
        }
        m_out.push_back(kind == ValueKind::Object ? '{' : '[');
        m_stack.push_back({n, 0, size, kind == ValueKind::Object});
        return true;
    }

    void closeContainer()
    {
        bool isObject = m_stack.back().isObject;
        m_stack.pop_back();
        // After the pop, the closing bracket goes on its own line at the parent's depth.
        newLine(m_stack.size());
        m_out.push_back(isObject ? '}' : ']');
    }

    void newLine(std::size_t depth)
    {
        if (!m_indented) return;
        m_out.push_back('\n');
        m_out.append(depth * 2, ' ');
    }

    void maybeFlush()
    {
        if (m_sink && m_out.size() >= m_chunkBytes) {
            // The chunk is cleared even when the sink refuses it; m_stopped then ends write's
            // loop.
            if (!(*m_sink)(m_out)) m_stopped = true;
            m_out.clear();
        }
    }

    bool flushAll()
    {
        if (m_sink && !m_stopped && !m_out.empty()) {
            if (!(*m_sink)(m_out)) m_stopped = true;
            m_out.clear();
        }
        // With no sink m_stopped is never set, so the whole-text path always returns true.
        return !m_stopped;
    }

    const DocumentStore& m_store;
    bool m_indented;
    std::string& m_out;
    const TextSink* m_sink;
    std::size_t m_chunkBytes;
    bool m_stopped = false;
    std::vector<Frame> m_stack;
};

std::string wholeJsonText(const DocumentStore& store, NodeId node, JsonLayout layout)
{
    std::string out;
    // The document's own text is a close estimate of its compact JSON text.
    if (node == store.root()) out.reserve(store.text().size() + 16);
    // With a null sink nothing is ever flushed, so the whole text stays in out.
    JsonWriter(store, layout, out, nullptr, 0).write(node);
    return out;
}

// Builds an inline preview piece by piece, stopping once the running length exceeds the limit.
class PreviewWriter {
public:
    PreviewWriter(const DocumentStore& store, std::size_t limit) : m_store(store), m_limit(limit) {}

    void value(NodeId n, int depth)
    {
        ValueKind kind = m_store.kind(n);
        if (!isContainer(kind)) return scalar(n);
        // From the third level down a container is not expanded but written as one fixed piece:
        // ["..."] for an array, "..." for an object.
        if (depth >= 2) return piece(kind == ValueKind::Array ? "[\"...\"]" : "\"...\"");
        bool isObject = kind == ValueKind::Object;
        piece(isObject ? "{" : "[");
        std::size_t size = m_store.size(n);
        // Checking m_done at each step ends the walk as soon as the limit is crossed, so the cost
        // tracks the limit, not the node's size.
        for (std::size_t i = 0; i < size && !m_done; ++i) {
            if (i > 0) piece(", ");
            NodeId child = m_store.child(n, i);
            if (isObject && !m_done) {
                string(m_store.key(child));
                if (!m_done) piece(": ");
            }
            if (!m_done) value(child, depth + 1);
        }
        if (!m_done) piece(isObject ? "}" : "]");
    }

    std::string result()
    {
        // Otherwise the text is cut to limit − 1 units and the ellipsis takes the last one. With
        // limit 5, "[1, 2, 3]" stops at "[1, 2, " (7 units), which is cut to "[1, " plus the
        // ellipsis.
        if (m_units <= m_limit) return std::move(m_text);
        std::string out = wtf8::cutUtf16(m_text, m_limit - 1);
        out.append("\xE2\x80\xA6"); // …
        return out;
    }

private:
    void piece(std::string_view text)
    {
        if (m_done) return;
        m_text.append(text);
        m_units += wtf8::utf16Length(text);
        // Done only when strictly over, so a text of exactly limit units is kept whole.
        m_done = m_units > m_limit;
    }

    void scalar(NodeId n)
    {
        if (m_store.kind(n) == ValueKind::String) return string(m_store.string(n));
        std::string text;
        appendScalarJson(text, m_store, n);
        piece(text);
    }

    // Every code unit of a string gives at least one unit of its JSON text, so escaping the
    // first limit + 1 units is enough to cross the limit, and leaves the kept part unchanged.
    void string(std::string_view s)
    {
        std::size_t bytes = wtf8::prefixBytes(s, m_limit + 1);
        std::string text;
        appendJsonString(text, s.substr(0, bytes));
        // A cut string's escaped text already passes the limit, so dropping the quote
        // appendJsonString added keeps a truncated string from looking closed.
        if (bytes < s.size()) text.pop_back(); // the closing quote is never reached
        piece(text);
    }

    const DocumentStore& m_store;
    std::size_t m_limit;
    std::string m_text;
    std::size_t m_units = 0;
    bool m_done = false;
};

} // namespace

void appendJsonString(std::string& out, std::string_view s)
{
    out.push_back('"');
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    // Bytes that need no escaping are copied from s in runs, not one at a time.
    std::size_t run = 0; // start of the bytes not yet copied
    std::size_t i = 0;
    while (i < n) {
        unsigned char b = p[i];
        if (!kSpecial[b]) {
            ++i;
            continue;
        }
        if (b != 0xED) {
            out.append(s.data() + run, i - run);
            appendControlEscape(out, b);
            run = ++i;
            continue;
        }
        char32_t c = surrogateAt(s, i);
        if (c == 0) {
            ++i; // an ordinary character of U+D000..U+D7FF
            continue;
        }
        out.append(s.data() + run, i - run);
        // A high surrogate may be directly followed by a low surrogate's sequence. For example ED
        // A0 BD ED B8 80 (0xD83D, 0xDE00) becomes the four-byte UTF-8 of U+1F600.
        char32_t low = wtf8::isHighSurrogate(c) && i + 3 < n && p[i + 3] == 0xED ? surrogateAt(s, i + 3) : 0;
        if (wtf8::isLowSurrogate(low)) {
            // A pair written as two sequences is one character, not two lone surrogates.
            wtf8::appendCodePoint(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
            i += 6;
        } else {
            appendHexEscape(out, c);
            i += 3;
        }
        run = i;
    }
    // Copies the last run of ordinary bytes.
    out.append(s.data() + run, n - run);
    out.push_back('"');
}

std::string jsonString(std::string_view wtf8)
{
    std::string out;
    // Two bytes are added for the quotes; escapes may still make it grow.
    out.reserve(wtf8.size() + 2);
    appendJsonString(out, wtf8);
    return out;
}

std::string scalarText(const Scalar& value)
{
    switch (value.kind) {
    case ValueKind::String: return value.string;
    case ValueKind::Number: return numberText(value.number);
    case ValueKind::Boolean: return value.boolean ? "true" : "false";
    case ValueKind::Null:
    case ValueKind::Object:
    case ValueKind::Array: break;
    }
    // Null and containers have no other scalar text here, so each reads as null.
    return "null";
}

std::string scalarText(const DocumentStore& store, NodeId node)
{
    switch (store.kind(node)) {
    case ValueKind::String: return std::string(store.string(node));
    case ValueKind::Number: return numberText(store.number(node));
    case ValueKind::Boolean: return store.boolean(node) ? "true" : "false";
    case ValueKind::Null: return "null";
    case ValueKind::Object:
    case ValueKind::Array: break;
    }
    // Unlike the Scalar overload, a container node gives its [n] or {n} summary, not null.
    return containerSummary(store, node);
}

void appendJsonText(std::string& out, const Scalar& value)
{
    switch (value.kind) {
    case ValueKind::String: appendJsonString(out, value.string); return;
    case ValueKind::Number:
        if (std::isinf(value.number)) out.append("null");
        else appendNumberText(out, value.number);
        return;
    case ValueKind::Boolean: out.append(value.boolean ? "true" : "false"); return;
    case ValueKind::Null:
    case ValueKind::Object:
    case ValueKind::Array: break;
    }
    out.append("null");
}

std::string jsonText(const Scalar& value)
{
    std::string out;
    appendJsonText(out, value);
    return out;
}

std::string jsonText(const DocumentStore& store, NodeId node)
{
    return wholeJsonText(store, node, JsonLayout::Compact);
}

std::string indentedJsonText(const DocumentStore& store, NodeId node)
{
    return wholeJsonText(store, node, JsonLayout::Indented);
}

bool writeJsonText(const DocumentStore& store, NodeId node, JsonLayout layout, const TextSink& sink,
                   std::size_t chunkBytes)
{
    std::string buffer;
    // The reserve goes past chunkBytes because the buffer fills beyond the threshold before
    // maybeFlush runs.
    buffer.reserve(chunkBytes + 4096);
    return JsonWriter(store, layout, buffer, &sink, chunkBytes).write(node);
}

bool writeJsonText(const DocumentStore& store, NodeId node, JsonLayout layout, std::FILE* file)
{
    return writeJsonText(store, node, layout, [file](std::string_view chunk) {
        // A short fwrite makes the sink return false, which stops the writing; the file is neither
        // flushed nor closed here.
        return std::fwrite(chunk.data(), 1, chunk.size(), file) == chunk.size();
    });
}

std::string containerSummary(const DocumentStore& store, NodeId node)
{
    const ValueKind kind = store.kind(node);
    if (!isContainer(kind)) return {};
    // Built by appending: GCC 12 at -O3 misreads `"[" + std::to_string(n)` as an overlapping copy.
    std::string summary(1, kind == ValueKind::Array ? '[' : '{');
    summary += std::to_string(store.size(node));
    summary += kind == ValueKind::Array ? ']' : '}';
    return summary;
}

std::string inlinePreview(const DocumentStore& store, NodeId node, std::size_t limit)
{
    // A limit of 0 is raised to 1, so the limit − 1 cut in result cannot wrap around.
    PreviewWriter writer(store, limit < 1 ? 1 : limit);
    writer.value(node, 0);
    return writer.result();
}

} // namespace zendrel
