#pragma once
// Text search: every node whose key or scalar text contains the search text, letter case
// ignored (Unicode default lower case on both sides), in document pre-order, up to the match cap.
// A number whose number text says another number than the file (12345678901234567890, 1e400)
// is found by the file's own text too.

#include "find/find_run.h"
#include "find/needle.h"

#include <string>
#include <string_view>
#include <vector>

namespace zendrel {

class SearchRun : public FindRun {
public:
    // Starts a search of the whole store for `text` (WTF-8, not trimmed); nothing is done before
    // the first step. An empty text finishes at the first step with no matches.
    SearchRun(const DocumentStore& store, std::string_view text);
    // The same for a text in UTF-16, as the window gives it (lone surrogates kept).
    SearchRun(const DocumentStore& store, std::u16string_view text);

    bool advance(std::size_t budget = kPauseInterval) override;

private:
    // A node's key hit or value hit. `keyed`: it is a member of an object.
    bool hits(NodeId node, bool keyed);
    bool keyHits(KeyId key) { return key < m_keyHits.size() && m_keyHits[key] != 0 ? m_keyHits[key] == 2 : keyHitsSlow(key); }
    bool keyHitsSlow(KeyId key);
    bool numberHits(double value);
    // Tests the node, accepts it on a hit, and descends into it; false when the cap ended the run.
    bool handle(NodeId node, bool keyed);

    Needle m_needle;
    bool m_numbersCanHit = false; // whether any number text could hold the needle
    bool m_hitTrue = false, m_hitFalse = false, m_hitNull = false;
    std::vector<std::uint8_t> m_keyHits; // per KeyId: 0 not known yet, 1 no, 2 yes
    std::string m_numberText;            // scratch
    struct NumberHit {
        std::uint64_t bits = 0;
        bool known = false;
        bool hit = false;
    };
    static constexpr unsigned kNumberCacheBits = 15;
    static constexpr std::size_t kNumberCacheSize = std::size_t(1) << kNumberCacheBits;
    std::vector<NumberHit> m_numberCache; // by the value's bits, when numbers can hit
};

} // namespace zendrel
