#include "find/text_search.h"

#include "core/number_text.h"
#include "core/wtf8.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zendrel {

SearchRun::SearchRun(const DocumentStore& store, std::string_view text) : FindRun(store), m_needle(text)
{
    m_expected = store.valueCount(); // every value is one work item
    // Number texts are made of these characters only (lower-cased `Infinity` included); a
    // needle with any other one never needs a number written out.
    m_numbersCanHit = m_needle.isAscii()
        && m_needle.lowered().find_first_not_of("0123456789-+.einfty") == std::string::npos;
    m_hitTrue = m_needle.foundInAsciiText("true");
    m_hitFalse = m_needle.foundInAsciiText("false");
    m_hitNull = m_needle.foundInAsciiText("null");
}

SearchRun::SearchRun(const DocumentStore& store, std::u16string_view text) : SearchRun(store, wtf8::fromUtf16(text)) {}

inline bool SearchRun::hits(NodeId node, bool keyed)
{
    if (keyed && keyHits(m_store.keyId(node))) return true;
    switch (m_store.kind(node)) {
    case ValueKind::String: return m_needle.foundIn(m_store.string(node));
    case ValueKind::Number:
        // By its number text, and by the file's own text where the number text says another
        // number (a 64-bit id, 1e400): what a person reads in the file is found.
        return m_numbersCanHit && (numberHits(m_store.number(node)) || m_needle.foundInAsciiText(m_store.numberLiteral(node)));
    case ValueKind::Boolean: return m_store.boolean(node) ? m_hitTrue : m_hitFalse;
    case ValueKind::Null: return m_hitNull;
    default: return false;
    }
}

inline bool SearchRun::handle(NodeId node, bool keyed)
{
    if (hits(node, keyed) && !accept(node)) return false;
    if (m_store.isContainer(node)) {
        Frame f = frameOf(node);
        if (f.end) m_frames.push_back(f);
    }
    return true;
}

bool SearchRun::advance(std::size_t budget)
{
    if (done()) return true;
    if (m_needle.empty() || m_store.valueCount() == 0) {
        finish(false);
        return true;
    }
    budget = std::max<std::size_t>(budget, 1);
    std::size_t handled = 0, linked = 0;
    if (!hangMatch(linked)) return false;
    if (m_pending) {
        m_pending = false;
        ++handled;
        if (!handle(m_pendingNode, !m_frames.empty() && m_frames.back().object)) return true;
        if (!hangMatch(linked)) return false;
    } else if (!m_rootTaken) {
        m_rootTaken = true;
        ++m_count;
        ++handled;
        if (!handle(m_store.root(), false)) return true;
        if (!hangMatch(linked)) return false;
    }
    while (!m_frames.empty()) {
        Frame* f = &m_frames.back();
        // The children of the innermost open container, until one of them opens another.
        while (f->next < f->end) {
            const NodeId node = f->first + f->next;
            f->current = f->next++;
            if (countAndPause(handled, budget)) {
                m_pending = true;
                m_pendingNode = node;
                return false;
            }
            ++handled;
            const std::size_t depth = m_frames.size();
            if (!handle(node, f->object)) return true;
            if (!hangMatch(linked)) return false;
            if (m_frames.size() != depth) break;
        }
        if (m_frames.back().next == m_frames.back().end) m_frames.pop_back();
    }
    finish(false);
    return true;
}

bool SearchRun::numberHits(double value)
{
    char digits[24];
    if (value == std::trunc(value) && std::abs(value) < 1e15) {
        // Integers are written quickly; the zeros of both signs are `0`.
        auto r = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(value));
        return m_needle.foundInAsciiText(std::string_view(digits, r.ptr - digits));
    }
    // Writing other numbers costs more, and a document repeats its prices and ratios: remember
    // the answer per value.
    if (m_numberCache.empty()) m_numberCache.resize(kNumberCacheSize);
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    NumberHit& slot = m_numberCache[((bits ^ (bits >> 31)) * 0x9E3779B97F4A7C15ull) >> (64 - kNumberCacheBits)];
    if (slot.known && slot.bits == bits) return slot.hit;
    m_numberText.clear();
    appendNumberText(m_numberText, value);
    slot = {bits, true, m_needle.foundInAsciiText(m_numberText)};
    return slot.hit;
}

bool SearchRun::keyHitsSlow(KeyId key)
{
    // Keys are interned, so each distinct key is lower-cased once per run.
    if (key >= m_keyHits.size()) m_keyHits.resize(std::max<std::size_t>(m_store.keys().size(), key + 1), 0);
    if (m_keyHits[key] == 0) m_keyHits[key] = m_needle.foundIn(m_store.keys().text(key)) ? 2 : 1;
    return m_keyHits[key] == 2;
}

} // namespace zendrel
