/*
 * Writes edited scalars back into a document's text without reformatting anything else. PathTrie
 * merges every entry's Path into a tree. EntryLocator follows the events of one tolerant parse
 * down only the branches of that tree, recording the offset and length of each entry's token.
 * spliceEntries rejects entries that do not land on a scalar, and edits that overlap. It then
 * sorts the replacements by offset, and applyReplacements copies the text into one buffer of the
 * final size, swapping each located range for the new value's text.
 */
#include "core/save_splice.h"

#include "core/text_forms.h"
#include "core/tolerant_parse.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <unordered_map>

namespace zendrel {

namespace {

// Marks "no trie node": a position that leads to no entry.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Where an entry's Path led in the text.
struct Location {
    // Missing until the parse reaches the entry's Path; containers are recorded with length 0.
    enum class State : std::uint8_t { Missing, Scalar, Container } state = State::Missing;
    std::size_t offset = 0;
    std::size_t length = 0;
};

// Lets the key maps be searched with a string_view.
struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
};

// The entry Paths merged into a tree, so the parse only follows what leads to an entry.
class PathTrie {
public:
    struct Node {
        std::unordered_map<std::string, std::uint32_t, KeyHash, std::equal_to<>> keys;
        std::vector<std::pair<std::uint64_t, std::uint32_t>> indices; // ascending once built
        std::vector<std::uint32_t> entries; // entries whose Path ends here
        bool seen = false;
    };

    // Node 0 is the root, and equal prefixes share nodes. try_emplace hands out the next free
    // number, and a child equal to it is new. For ["a",0] and ["a",1] this makes root 0, "a" 1,
    // index 0 at 2 and index 1 at 3.
    explicit PathTrie(const std::vector<JournalEntry>& entries) : m_nodes(1)
    {
        std::vector<std::unordered_map<std::uint64_t, std::uint32_t>> indexChildren(1);
        for (std::uint32_t i = 0; i < entries.size(); ++i) {
            std::uint32_t at = 0;
            for (const PathSegment& s : entries[i].path) {
                auto next = static_cast<std::uint32_t>(m_nodes.size());
                std::uint32_t child = s.isIndex ? indexChildren[at].try_emplace(s.index, next).first->second
                                                : m_nodes[at].keys.try_emplace(s.key, next).first->second;
                if (child == next) {
                    m_nodes.emplace_back();
                    indexChildren.emplace_back();
                }
                at = child;
            }
            // Several entries can end at one node, and an empty Path ends at the root.
            m_nodes[at].entries.push_back(i);
        }
        for (std::size_t n = 0; n < m_nodes.size(); ++n) {
            m_nodes[n].indices.assign(indexChildren[n].begin(), indexChildren[n].end());
            std::sort(m_nodes[n].indices.begin(), m_nodes[n].indices.end());
        }
    }

    Node& operator[](std::uint32_t n) { return m_nodes[n]; }

    std::uint32_t keyChild(std::uint32_t n, std::string_view key) const
    {
        const auto& keys = m_nodes[n].keys;
        auto it = keys.find(key);
        return it == keys.end() ? kNone : it->second;
    }
    // Elements arrive in ascending order, so a cursor per open array finds each in O(1).
    std::uint32_t indexChild(std::uint32_t n, std::uint64_t index, std::size_t& cursor) const
    {
        const auto& indices = m_nodes[n].indices;
        while (cursor < indices.size() && indices[cursor].first < index) ++cursor;
        return cursor < indices.size() && indices[cursor].first == index ? indices[cursor].second : kNone;
    }

    // A later occurrence of a repeated key supersedes what an earlier one located below it.
    template <typename F>
    void forSubtree(std::uint32_t n, F&& f)
    {
        // A depth-first walk over the node and all its descendants, in no set order.
        std::vector<std::uint32_t> stack{n};
        while (!stack.empty()) {
            std::uint32_t at = stack.back();
            stack.pop_back();
            f(m_nodes[at]);
            for (const auto& [key, child] : m_nodes[at].keys) stack.push_back(child);
            for (const auto& [index, child] : m_nodes[at].indices) stack.push_back(child);
        }
    }

private:
    std::vector<Node> m_nodes;
};

// Follows the parse events, keeping a frame only for containers on an entry's Path; anything
// else is skipped by counting its depth.
class EntryLocator : public TolerantParseSink {
public:
    EntryLocator(std::string_view text, const std::vector<JournalEntry>& entries)
        : m_text(text), m_trie(entries), m_locations(entries.size())
    {
    }

    const std::vector<Location>& locations() const { return m_locations; }
    bool failed() const { return m_failed; }

    void onObjectBegin(std::size_t offset) override { beginValue(offset, 0, true, false); }
    void onArrayBegin(std::size_t offset) override { beginValue(offset, 0, true, true); }
    void onLiteral(const Token& token) override { beginValue(token.offset, token.length, false, false); }
    void onObjectEnd(std::size_t, std::size_t) override { endContainer(); }
    void onArrayEnd(std::size_t, std::size_t) override { endContainer(); }

    void onMemberName(const Token& name) override
    {
        if (m_skipDepth > 0 || m_frames.empty()) return;
        Frame& top = m_frames.back();
        top.pendingChild = kNone;
        // When the tracked object has no key children, the name is not decoded at all.
        if (m_trie[top.trieNode].keys.empty()) return;
        top.pendingChild = m_trie.keyChild(top.trieNode, decodeString(m_text, name, m_buffer));
    }

    void onError(ParseErrorCode, std::size_t, std::size_t) override
    {
        m_failed = true;
        // The first syntax error ends the parse; spliceEntries then refuses to save.
        stop();
    }

private:
    // One tracked container on the parse's current position. nextIndex counts array elements.
    // pendingChild holds the trie node named by the last member name until its value begins.
    struct Frame {
        std::uint32_t trieNode;
        bool isArray;
        std::uint64_t nextIndex = 0;
        std::size_t indexCursor = 0;
        std::uint32_t pendingChild = kNone;
    };

    std::uint32_t childOfCurrentPosition()
    {
        // Only the first root value maps to trie node 0; any later one is skipped.
        if (m_frames.empty()) { // the root value; a valid text has no second one
            if (m_rootTaken) return kNone;
            m_rootTaken = true;
            return 0;
        }
        Frame& top = m_frames.back();
        if (top.isArray) return m_trie.indexChild(top.trieNode, top.nextIndex++, top.indexCursor);
        std::uint32_t child = top.pendingChild;
        top.pendingChild = kNone;
        return child;
    }

    void beginValue(std::size_t offset, std::size_t length, bool container, bool isArray)
    {
        // Inside a skipped subtree, only container depth is counted and scalars are ignored.
        if (m_skipDepth > 0) {
            if (container) ++m_skipDepth;
            return;
        }
        std::uint32_t node = childOfCurrentPosition();
        if (node == kNone) {
            // Depth 1 makes this container's own end close the skip.
            if (container) m_skipDepth = 1;
            return;
        }
        // Reaching a node again means a repeated key. In {"a":{"b":1},"a":2}, entry ["a","b"] is
        // cleared to Missing, and entry ["a"] moves to the token "2".
        if (m_trie[node].seen) m_trie.forSubtree(node, [&](PathTrie::Node& n) { forget(n); });
        m_trie[node].seen = true;
        for (std::uint32_t entry : m_trie[node].entries)
            m_locations[entry] = container ? Location{Location::State::Container, offset, 0}
                                           : Location{Location::State::Scalar, offset, length};
        // Only containers that lead to entries get a frame.
        if (container) m_frames.push_back(Frame{node, isArray});
    }

    void forget(PathTrie::Node& n)
    {
        for (std::uint32_t entry : n.entries) m_locations[entry] = Location{};
    }

    void endContainer()
    {
        if (m_skipDepth > 0) --m_skipDepth;
        else if (!m_frames.empty()) m_frames.pop_back();
    }

    std::string_view m_text;
    PathTrie m_trie;
    std::vector<Location> m_locations;
    std::vector<Frame> m_frames;
    std::size_t m_skipDepth = 0;
    std::string m_buffer;
    bool m_rootTaken = false;
    bool m_failed = false;
};

struct Replacement {
    std::size_t offset;
    std::size_t length;
    std::string content;
};

SaveReply failure(std::string message)
{
    SaveReply reply;
    reply.error = std::move(message);
    return reply;
}

// Expects replacements sorted by offset, not overlapping and within the text. The size is computed
// first: a 10-byte text with 3 bytes at offset 2 replaced by "abcde" gives 12 bytes.
Text applyReplacements(std::string_view text, const std::vector<Replacement>& sorted)
{
    std::size_t size = text.size();
    for (const Replacement& r : sorted) size = size - r.length + r.content.size();
    std::shared_ptr<TextBuffer> out = TextBuffer::allocate(size);
    char* p = out->data();
    std::size_t from = 0;
    for (const Replacement& r : sorted) {
        std::memcpy(p, text.data() + from, r.offset - from);
        p += r.offset - from;
        std::memcpy(p, r.content.data(), r.content.size());
        p += r.content.size();
        from = r.offset + r.length;
    }
    std::memcpy(p, text.data() + from, text.size() - from);
    return out;
}

} // namespace

SaveReply spliceEntries(const SaveRequest& request)
{
    // A null text is treated as empty.
    std::string_view text = request.text ? request.text->view() : std::string_view{};
    std::vector<Replacement> replacements;
    if (!request.entries.empty()) {
        EntryLocator locator(text, request.entries);
        tolerantParse(text, locator);
        if (locator.failed())
            return failure("Save aborted: the document text is not valid JSON — the journal was kept intact.");
        for (std::size_t i = 0; i < request.entries.size(); ++i) {
            const Location& at = locator.locations()[i];
            // Missing covers paths absent from the text; Container covers edits aimed at an object
            // or array.
            if (at.state != Location::State::Scalar)
                return failure("Save aborted: edit at " + pathKey(request.entries[i].path) +
                               " does not target a scalar token — the journal was kept intact.");
            // A number the file wrote as `1e400` or a 64-bit id goes back as that text, not as
            // the JSON text of its double (`null`, or another number).
            const Scalar& value = request.entries[i].value;
            const bool ownText = value.kind == ValueKind::Number && !value.literal.empty();
            replacements.push_back({at.offset, at.length, ownText ? value.literal : jsonText(value)});
        }
    }
    // Entries arrive in journal order, and the splice needs them by position.
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement& a, const Replacement& b) { return a.offset < b.offset; });
    for (std::size_t i = 1; i < replacements.size(); ++i) {
        // Two entries located at the same token also fail here when that token has nonzero length.
        if (replacements[i - 1].offset + replacements[i - 1].length > replacements[i].offset)
            return failure("Save aborted: edit ranges overlap — the journal was kept intact.");
    }
    SaveReply reply;
    reply.ok = true;
    // With no replacements, the existing Text is returned as it is, with no new buffer built.
    reply.text = replacements.empty() && request.text ? request.text : applyReplacements(text, replacements);
    return reply;
}

} // namespace zendrel
