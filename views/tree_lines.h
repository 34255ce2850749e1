#pragma once
// The lines of the tree view: one per value shown, depth-first from the root, and one per chunk
// of 1000 children for a container of more than 1000. Built from the store and the tree's View
// state (expanded containers, opened chunks) with an explicit stack. A line keeps only what
// names it; its texts are made when it is drawn, so a large expanded tree costs 16 bytes a line.

#include "core/document_store.h"
#include "tables/view_state.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zendrel {

class TextLocale;

struct TreeLine {
    enum class Kind : std::uint8_t { Root, Member, Item, Chunk };
    NodeId node = 0;            // the value; for a chunk line, its container
    std::uint32_t position = 0; // an item's index; a chunk's first position
    std::uint32_t depth = 0;
    Kind kind = Kind::Root;

    bool isChunk() const { return kind == Kind::Chunk; }
};

class TreeLines {
public:
    // Lines again from the root: a container's children follow its line while it is expanded,
    // by chunks when it has more than kChunkSize, each opened chunk's children after it.
    void build(const DocumentStore& store, const ViewState& state);

    std::size_t size() const { return m_lines.size(); }
    const TreeLine& operator[](std::size_t i) const { return m_lines[i]; }

    // Whether a line shows an open container or an opened chunk.
    static bool isOpen(const DocumentStore& store, const ViewState& state, const TreeLine& line);
    // Whether clicking the line toggles something: a container or a chunk.
    static bool toggles(const DocumentStore& store, const TreeLine& line);
    // The label of a line that is not the root's: the member key (WTF-8, verbatim), the item's
    // index, or "[{first} … {last}]" with the locale's digit grouping.
    static std::string label(const DocumentStore& store, const TreeLine& line, const TextLocale& locale);

private:
    std::vector<TreeLine> m_lines;
};

} // namespace zendrel
