#pragma once
// Field paths met by a walk over a document: the text naming every value reached by the same
// chain of keys, array positions ignored ("rows[].id"). Each distinct text is stored once and
// numbered in first-met order; a repeated step from a parent costs one lookup.

#include "core/document_store.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zendrel::ai {

using FieldPathId = std::uint32_t;

class FieldPathTable {
public:
    static constexpr FieldPathId kRoot = 0; // the empty path of the root
    static constexpr FieldPathId kRefused = 0xFFFFFFFFu;

    // At most `maxPaths` paths (the root's included) whose texts hold at most `maxTextBytes`
    // bytes together: a hostile document (very long keys, very deep nesting) cannot make the
    // table grow past them.
    FieldPathTable(std::size_t maxPaths, std::size_t maxTextBytes);

    // The path of the member of `store` under a value at `parent` (`member` is that member node),
    // or of an element when `member` is none. Keys are used as they are: p + "." + key, or the
    // key alone when p is empty; an element's path is p + "[]". A new path is created unless a
    // limit is reached, which answers kRefused.
    FieldPathId memberPath(FieldPathId parent, const DocumentStore& store, NodeId member);
    FieldPathId elementPath(FieldPathId parent);

    const std::string& text(FieldPathId id) const { return m_texts[id]; }
    std::size_t size() const { return m_texts.size(); }
    // Whether the last memberPath/elementPath call created its path.
    bool lastCreated() const { return m_lastCreated; }

private:
    FieldPathId step(FieldPathId parent, KeyId key, std::string_view keyText);

    std::size_t m_maxPaths;
    std::size_t m_maxTextBytes;
    std::size_t m_textBytes = 0;
    bool m_lastCreated = false;
    std::deque<std::string> m_texts; // a deque: views into its strings stay valid as it grows
    std::unordered_map<std::string_view, FieldPathId> m_byText;
    std::unordered_map<std::uint64_t, FieldPathId> m_steps; // (parent << 32 | key) -> path
};

} // namespace zendrel::ai
