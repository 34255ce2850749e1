/*
 * Flattens the expanded part of a document tree into display lines: the root, then each child of
 * each expanded container, depth first. A container holding more than kChunkSize children is
 * listed as chunk lines that open on their own. An explicit stack of frames replaces recursion,
 * each frame tracking the next position in one container. The other functions say whether a line
 * is open, whether it can toggle, and what label it shows.
 */
#include "views/tree_lines.h"

#include "tables/text_locale.h"

#include <algorithm>

namespace zendrel {

namespace {

// A container whose children are being listed: positions [next, end) are still to come; a
// chunked one lists its chunks, stepping by kChunkSize.
struct Frame {
    NodeId container;
    std::uint32_t next;
    std::uint32_t end;
    std::uint32_t depth; // of the lines it adds
    bool chunked;
};

Frame frameOf(const DocumentStore& store, NodeId container, std::uint32_t depth)
{
    const auto size = std::uint32_t(store.size(container));
    // A container is chunked only when it holds more than kChunkSize children; one of exactly
    // kChunkSize lists its children directly.
    return {container, 0, size, depth, size > kChunkSize};
}

} // namespace

void TreeLines::build(const DocumentStore& store, const ViewState& state)
{
    m_lines.clear();
    const NodeId root = store.root();
    m_lines.push_back({root, 0, 0, TreeLine::Kind::Root});
    if (!store.isContainer(root) || !state.expanded.contains(root))
        return;
    std::vector<Frame> stack{frameOf(store, root, 1)};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.end) {
            stack.pop_back();
            continue;
        }
        // A copy, because push_back below may reallocate the stack and invalidate `top`.
        const Frame f = top;
        if (f.chunked) {
            // With a chunk size of 100 and 250 children, chunk lines start at 0, 100 and 200, and
            // the last covers 200..249.
            top.next = std::uint32_t(std::min<std::size_t>(std::size_t(f.next) + kChunkSize, f.end));
            m_lines.push_back({f.container, f.next, f.depth, TreeLine::Kind::Chunk});
            if (state.expandedChunks.contains(f.container, f.next))
                stack.push_back({f.container, f.next, top.next, f.depth + 1, false});
            continue;
        }
        ++top.next;
        const NodeId child = store.child(f.container, f.next);
        // Children of an object are members labelled by key; any other container's children are
        // items labelled by position.
        const bool member = store.kind(f.container) == ValueKind::Object;
        m_lines.push_back({child, f.next, f.depth, member ? TreeLine::Kind::Member : TreeLine::Kind::Item});
        if (store.isContainer(child) && state.expanded.contains(child))
            stack.push_back(frameOf(store, child, f.depth + 1)); // `top` is not used after this
    }
}

bool TreeLines::isOpen(const DocumentStore& store, const ViewState& state, const TreeLine& line)
{
    if (line.isChunk())
        return state.expandedChunks.contains(line.node, line.position);
    return store.isContainer(line.node) && state.expanded.contains(line.node);
}

bool TreeLines::toggles(const DocumentStore& store, const TreeLine& line)
{
    return line.isChunk() || store.isContainer(line.node);
}

std::string TreeLines::label(const DocumentStore& store, const TreeLine& line, const TextLocale& locale)
{
    switch (line.kind) {
    case TreeLine::Kind::Member: return std::string(store.key(line.node));
    case TreeLine::Kind::Item: return std::to_string(line.position);
    case TreeLine::Kind::Chunk: {
        // The chunk's last index is clamped to the container's size; a chunk exists only in a
        // non-empty container, so subtracting 1 cannot wrap.
        const std::size_t last = std::min(std::size_t(line.position) + kChunkSize, store.size(line.node)) - 1;
        return "[" + locale.groupDigits(line.position) + " \xE2\x80\xA6 " + locale.groupDigits(last) + "]";
    }
    case TreeLine::Kind::Root: break;
    }
    return {};
}

} // namespace zendrel
