#include "core/document_builder.h"

#include "core/number_text.h"
#include "core/wtf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace zendrel {

namespace {

inline bool isJsonSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

inline const char* skipSpace(const char* p, const char* end)
{
    while (p < end && isJsonSpace(*p)) ++p;
    return p;
}

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True when any of the 8 bytes is a quote, a backslash or a control character.
inline bool hasStringSpecial(std::uint64_t w)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    std::uint64_t quote = w ^ (ones * '"');
    std::uint64_t slash = w ^ (ones * '\\');
    std::uint64_t zeroQuote = (quote - ones) & ~quote;
    std::uint64_t zeroSlash = (slash - ones) & ~slash;
    std::uint64_t control = (w - ones * 0x20) & ~w;
    return ((zeroQuote | zeroSlash | control) & highs) != 0;
}

inline int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline bool readHex4(const char* p, const char* end, unsigned& out)
{
    if (end - p < 4) return false;
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
        int h = hexValue(p[i]);
        if (h < 0) return false;
        v = v << 4 | unsigned(h);
    }
    out = v;
    return true;
}

// The closing quote of a string body starting at `p`, stepping over escapes; nullptr when the
// text ends first or a raw control character comes before it.
const char* findClosingQuote(const char* p, const char* end)
{
    for (;;) {
        while (end - p >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p, 8);
            if (hasStringSpecial(w)) break;
            p += 8;
        }
        if (p >= end) return nullptr;
        char c = *p;
        if (c == '"') return p;
        if (static_cast<unsigned char>(c) < 0x20) return nullptr;
        p += c == '\\' ? 2 : 1;
    }
}

// Decodes a string body that starts at `start` and holds its first escape at `p`, appending it
// to `out`; returns the position of the closing quote, or nullptr on a bad escape or a raw
// control character. The body is measured first and copied in runs between escapes, so a huge
// string costs one allocation and about one pass, however many escapes it holds.
const char* decodeString(const char* start, const char* p, const char* end, std::string& out)
{
    const char* close = findClosingQuote(p, end);
    if (!close) return nullptr;
    // Small strings leave the arena to grow as it does; a big one gets its room at once.
    constexpr std::size_t kBigString = std::size_t(1) << 20;
    if (std::size_t(close - start) >= kBigString) {
        out.reserve(out.size() + std::size_t(close - start));
        detail::adviseHugePages(out.data() + out.size(), out.capacity() - out.size());
    }
    out.append(start, p);
    while (p < close) {
        const char* slash = static_cast<const char*>(std::memchr(p, '\\', std::size_t(close - p)));
        if (!slash) {
            out.append(p, close);
            break;
        }
        out.append(p, slash);
        p = slash + 1; // an escape never ends at the closing quote: that quote would be escaped
        switch (*p++) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
            unsigned cp;
            if (!readHex4(p, close, cp)) return nullptr;
            p += 4;
            unsigned low;
            if (cp >= 0xD800 && cp < 0xDC00 && close - p >= 6 && p[0] == '\\' && p[1] == 'u'
                && readHex4(p + 2, close, low) && low >= 0xDC00 && low < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                p += 6;
            }
            wtf8::appendCodePoint(out, cp); // a lone surrogate stays as its own three bytes
            break;
        }
        default: return nullptr;
        }
    }
    return close;
}

} // namespace

DocumentBuilder::DocumentBuilder(Text source)
{
    m_base = source ? source->data() : nullptr;
    std::fill(std::begin(m_keyGuess), std::end(m_keyGuess), kNoKey);
    std::size_t size = source ? source->size() : 0;
    // No text of n bytes holds more than n / 2 + 1 values, but typical documents spend 12 to
    // 20 bytes on a value, and the scratch stack only holds the open containers' children.
    // Reserving for the typical case (address space, committed only as it is written) keeps the
    // arrays in place for most documents without claiming 16 times the text up front, which a
    // limit on address space or strict overcommit would refuse; denser ones grow by moving.
    const std::size_t mostValues = size / 2 + 2;
    m_store.m_values->nodes.reserve(size / 12 + 1024, mostValues);
    m_scratch.reserve(size / 32 + 1024, mostValues);
    m_store.m_text = source;
    m_store.m_valueSource = std::move(source);
}

KeyId DocumentBuilder::internKey(std::string_view key)
{
    const Frame& frame = m_stack.back();
    std::size_t position = m_scratch.size() - frame.scratchStart;
    std::size_t slot = ((m_stack.size() & 15) << 6 | (position & 63)) & (kKeyGuesses - 1);
    KeyId guess = m_keyGuess[slot];
    if (guess != kNoKey && m_store.m_values->keys.text(guess) == key) return guess;
    KeyId id = m_store.m_values->keys.intern(key);
    m_keyGuess[slot] = id;
    return id;
}

void DocumentBuilder::pushScalar(std::uint32_t meta, std::uint64_t payload)
{
    m_scratch.push_back(Node{payload, m_pendingKey, meta});
}

const char* DocumentBuilder::readString(const char* p, const char* end, bool isKey)
{
    const char* start = ++p; // after the opening quote
    while (end - p >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if (hasStringSpecial(w)) break;
        p += 8;
    }
    while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20) ++p;
    if (p >= end) return nullptr;
    if (*p == '"') {
        std::string_view body(start, std::size_t(p - start));
        if (isKey) m_pendingKey = internKey(body);
        else m_scratch.push_back(Node::string(m_pendingKey, std::uint64_t(start - m_base), body.size(), false));
        return p + 1;
    }
    if (*p != '\\') return nullptr; // raw control character
    if (isKey) {
        m_decoded.clear();
        const char* close = decodeString(start, p, end, m_decoded);
        if (!close) return nullptr;
        m_pendingKey = internKey(m_decoded);
        return close + 1;
    }
    std::string& arena = m_store.m_values->arena;
    std::size_t offset = arena.size();
    const char* close = decodeString(start, p, end, arena);
    if (!close) return nullptr;
    m_scratch.push_back(Node::string(m_pendingKey, offset, arena.size() - offset, true));
    return close + 1;
}

const char* DocumentBuilder::readNumber(const char* p, const char* end)
{
    const char* start = p;
    bool negative = false;
    if (*p == '-') { negative = true; ++p; }
    if (p >= end || !isDigit(*p)) return nullptr;
    const char* intStart = p;
    std::uint64_t mantissa = 0;
    if (*p == '0') {
        ++p;
    } else {
        while (p < end && isDigit(*p)) { mantissa = mantissa * 10 + std::uint64_t(*p - '0'); ++p; }
    }
    std::size_t intDigits = std::size_t(p - intStart);
    bool simple = true;
    if (p < end && *p == '.') {
        simple = false;
        ++p;
        if (p >= end || !isDigit(*p)) return nullptr;
        while (p < end && isDigit(*p)) ++p;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        simple = false;
        ++p;
        if (p < end && (*p == '+' || *p == '-')) ++p;
        if (p >= end || !isDigit(*p)) return nullptr;
        while (p < end && isDigit(*p)) ++p;
    }
    double value;
    if (simple && intDigits <= 15) {
        value = double(mantissa); // exact below 2^53
        if (negative) value = -value;
    } else {
        auto [ptr, ec] = std::from_chars(start, p, value);
        if (ec == std::errc::result_out_of_range) {
            value = outOfRangeDecimal(std::string_view(start, p - start));
        } else if (ec != std::errc() || ptr != p) {
            return nullptr;
        }
    }
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    auto meta = std::uint32_t(ValueKind::Number);
    // Short integers are exact; anything else keeps its text when the number text would misstate it.
    std::string_view literal(start, std::size_t(p - start));
    if (!(simple && intDigits <= 15) && literal.size() <= 0xFFFFFFFFu && numberTextMisstates(literal, value))
        meta = m_store.numberMeta({std::uint64_t(start - m_base), std::uint32_t(literal.size()), /*inArena=*/false});
    pushScalar(meta, bits);
    return p;
}

void DocumentBuilder::orderMembers(Node* first, std::size_t& count)
{
    KeyTable& keys = m_store.m_values->keys;
    if (m_seenStamp.size() < keys.size()) {
        m_seenStamp.resize(keys.size() + keys.size() / 2 + 64, 0);
        m_seenPos.resize(m_seenStamp.size(), 0);
    }
    if (++m_stamp == 0) { // wrapped: forget every old stamp
        std::fill(m_seenStamp.begin(), m_seenStamp.end(), 0);
        m_stamp = 1;
    }
    bool duplicates = false, indexLike = false;
    for (std::size_t i = 0; i < count; ++i) {
        KeyId k = first[i].key;
        indexLike |= keys.isIndexLike(k);
        if (m_seenStamp[k] == m_stamp) {
            // A repeated key keeps the last value at the first position.
            Node& kept = first[m_seenPos[k]];
            kept.payload = first[i].payload;
            kept.meta = first[i].meta;
            first[i].key = kNoKey;
            duplicates = true;
        } else {
            m_seenStamp[k] = m_stamp;
            m_seenPos[k] = std::uint32_t(i);
        }
    }
    if (duplicates) {
        Node* last = std::remove_if(first, first + count, [](const Node& n) { return n.key == kNoKey; });
        count = std::size_t(last - first);
    }
    if (indexLike) {
        Node* split = std::stable_partition(first, first + count, [&](const Node& n) { return keys.isIndexLike(n.key); });
        std::sort(first, split, [&](const Node& a, const Node& b) { return keys.indexValue(a.key) < keys.indexValue(b.key); });
    }
}

void DocumentBuilder::closeContainer()
{
    Frame frame = m_stack.back();
    m_stack.pop_back();
    Node* first = m_scratch.data() + frame.scratchStart;
    std::size_t count = m_scratch.size() - frame.scratchStart;
    if (frame.isObject && count > 1) orderMembers(first, count);
    if (m_store.m_values->nodes.size() + count >= std::numeric_limits<NodeId>::max())
        throw std::length_error("document holds too many values");
    ShapeId shape = kEmptyShape;
    if (frame.isObject && count > kMaxShapedMembers) {
        shape = kNoShape; // a map keyed by ids, not a record: it would only fill the shape table
    } else if (frame.isObject) {
        for (std::size_t i = 0; i < count; ++i)
            shape = m_shapes.extend(shape, first[i].key);
    }
    auto firstChild = static_cast<std::uint32_t>(m_store.m_values->nodes.append(first, count));
    m_scratch.resizeDown(frame.scratchStart);
    m_scratch.push_back(Node::container(frame.isObject ? ValueKind::Object : ValueKind::Array, frame.key,
                                        firstChild, std::uint32_t(count), shape));
}

void DocumentBuilder::beginRootArray()
{
    m_stack.push_back(Frame{m_scratch.size(), kNoKey, false});
    m_pendingKey = kNoKey;
}

void DocumentBuilder::endRootArray()
{
    closeContainer();
}

bool DocumentBuilder::readValue(const char* p, const char* end)
{
    const std::size_t baseDepth = m_stack.size();
    const std::size_t baseScratch = m_scratch.size();
    auto fail = [&] {
        m_stack.resize(baseDepth);
        m_scratch.resizeDown(baseScratch);
        return false;
    };

    // A value of its own: nothing of a previous JSON Lines value's last member carries over.
    m_pendingKey = kNoKey;
    p = skipSpace(p, end);
    while (true) {
        // A value is expected at p.
        if (m_cancel && m_cancel->load(std::memory_order_relaxed)) {
            m_cancelled = true;
            return fail();
        }
        if (p >= end) return fail();
        switch (*p) {
        case '{':
            m_stack.push_back(Frame{m_scratch.size(), m_pendingKey, true});
            p = skipSpace(p + 1, end);
            if (p < end && *p == '}') { ++p; closeContainer(); break; }
            if (p >= end || *p != '"' || !(p = readString(p, end, true))) return fail();
            p = skipSpace(p, end);
            if (p >= end || *p != ':') return fail();
            p = skipSpace(p + 1, end);
            continue;
        case '[':
            m_stack.push_back(Frame{m_scratch.size(), m_pendingKey, false});
            m_pendingKey = kNoKey;
            p = skipSpace(p + 1, end);
            if (p < end && *p == ']') { ++p; closeContainer(); break; }
            continue;
        case '"':
            if (!(p = readString(p, end, false))) return fail();
            break;
        case 't':
            if (end - p < 4 || std::memcmp(p, "true", 4) != 0) return fail();
            pushScalar(std::uint32_t(ValueKind::Boolean), 1);
            p += 4;
            break;
        case 'f':
            if (end - p < 5 || std::memcmp(p, "false", 5) != 0) return fail();
            pushScalar(std::uint32_t(ValueKind::Boolean), 0);
            p += 5;
            break;
        case 'n':
            if (end - p < 4 || std::memcmp(p, "null", 4) != 0) return fail();
            pushScalar(std::uint32_t(ValueKind::Null), 0);
            p += 4;
            break;
        default:
            if (!(p = readNumber(p, end))) return fail();
            break;
        }

        // A value is complete: close containers or move on to the next member or element.
        while (true) {
            if (m_stack.size() == baseDepth) {
                p = skipSpace(p, end);
                return p == end || fail();
            }
            p = skipSpace(p, end);
            if (p >= end) return fail();
            const Frame& frame = m_stack.back();
            if (*p == ',') {
                p = skipSpace(p + 1, end);
                if (frame.isObject) {
                    if (p >= end || *p != '"' || !(p = readString(p, end, true))) return fail();
                    p = skipSpace(p, end);
                    if (p >= end || *p != ':') return fail();
                    p = skipSpace(p + 1, end);
                } else {
                    m_pendingKey = kNoKey;
                }
                break; // read the next value
            }
            if (*p != (frame.isObject ? '}' : ']')) return fail();
            ++p;
            closeContainer();
            // The closed container's own key was restored with it; the parent decides the next key.
        }
    }
}

DocumentStore DocumentBuilder::finish(bool readOnly)
{
    DocumentStore store = std::move(m_store);
    store.m_readOnly = readOnly;
    store.m_shapeCount = m_shapes.size();
    if (m_scratch.size() == 1) store.m_root = static_cast<NodeId>(store.m_values->nodes.append(m_scratch.data(), 1));
    store.m_nodes = store.m_values->nodes.data();
    m_scratch = NodeArray<Node>();
    return store;
}

} // namespace zendrel
