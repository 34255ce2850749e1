/*
 * Answers reads of the parsed values from the flat node array and replaces scalars in place. Every
 * read asks the edit overlay first when one exists, then the node. setValueAt resolves a Path with
 * valueAt and member, then writes the node directly, or builds a new overlay while snapshots still
 * hold readers above zero. snapshot copies the store's handles and counts itself as a reader until
 * its deleter runs. Strings and number literals point into either the value source text or the
 * arena, and a flag or field on each says which.
 */
#include "core/document_store.h"

#include "core/edit_overlay.h"

#include <cstring>

namespace zendrel {

std::size_t DocumentStore::size(NodeId n) const
{
    // An edited scalar stays a scalar: the unedited node answers.
    const Node& node = m_nodes[n];
    return zendrel::isContainer(node.kind()) ? node.childCount() : 0;
}

// Only reached through kind() while m_overlay is set, so the overlay is used without a null check.
ValueKind DocumentStore::editedKind(NodeId n) const
{
    // Containers are never edited; a scalar may have been, aside from the values.
    ValueKind unedited = m_nodes[n].kind();
    if (zendrel::isContainer(unedited)) return unedited;
    const Scalar* edited = m_overlay->find(n);
    return edited ? edited->kind : unedited;
}

// Only reached through boolean() while m_overlay is set; the overlay is dereferenced unchecked.
bool DocumentStore::editedBoolean(NodeId n) const
{
    const Scalar* edited = m_overlay->find(n);
    return edited ? edited->boolean : m_nodes[n].payload != 0;
}

double DocumentStore::number(NodeId n) const
{
    if (m_overlay) [[unlikely]] {
        if (const Scalar* edited = m_overlay->find(n)) return edited->number;
    }
    // The payload holds the double's bits; memcpy reads them back without breaking aliasing rules.
    double d;
    std::memcpy(&d, &m_nodes[n].payload, sizeof d);
    return d;
}

std::string_view DocumentStore::string(NodeId n) const
{
    if (m_overlay) [[unlikely]] {
        if (const Scalar* edited = m_overlay->find(n)) return edited->string;
    }
    const Node& node = m_nodes[n];
    // The arena flag marks strings decoded from escapes or written by edits. Others are offsets
    // into the value source: a string written at arena offset 10 with length 3 reads arena.data()
    // + 10, 3 bytes.
    const char* base = (node.meta & Node::kArenaFlag) ? m_values->arena.data() : m_valueSource->data();
    return {base + node.stringOffset(), static_cast<std::size_t>(node.stringLength())};
}

Scalar DocumentStore::scalar(NodeId n) const
{
    switch (kind(n)) {
    // The text is copied, since the view string() returns holds only until the next setValueAt.
    case ValueKind::String: return Scalar::fromString(std::string(string(n)));
    case ValueKind::Number: {
        Scalar s = Scalar::fromNumber(number(n));
        // The literal travels with the number, so writing this Scalar back through write records
        // the same text.
        s.literal = numberLiteral(n);
        return s;
    }
    case ValueKind::Boolean: return Scalar::fromBool(boolean(n));
    default: return Scalar::null();
    }
}

std::string_view DocumentStore::numberLiteral(NodeId n) const
{
    if (m_overlay) [[unlikely]] {
        if (const Scalar* edited = m_overlay->find(n)) {
            // An edit that turned the node into another kind has no literal to answer.
            if (edited->kind != ValueKind::Number) return {};
            return edited->literal;
        }
    }
    const Node& node = m_nodes[n];
    // The bits above the kind hold 1 + the literal's index, and 0 means no literal: a stored 3
    // reads literals[2].
    std::uint32_t index = node.meta >> Node::kSizeShift;
    if (node.kind() != ValueKind::Number || index == 0) return {};
    const Literal& literal = m_values->literals[index - 1];
    const char* base = literal.inArena ? m_values->arena.data() : m_valueSource->data();
    return {base + literal.offset, literal.length};
}

// The table size after the push is the new literal's index + 1, which is the value numberLiteral
// expects. The first literal gives Number | 1 << 4. When the table is full, only the kind comes
// back, so the number simply has no literal. kMaxLiterals keeps that size within the 28 bits above
// the shift.
std::uint32_t DocumentStore::numberMeta(Literal literal) const
{
    auto meta = std::uint32_t(ValueKind::Number);
    std::vector<Literal>& literals = m_values->literals;
    if (literals.size() >= kMaxLiterals) return meta;
    literals.push_back(literal);
    return meta | std::uint32_t(literals.size()) << Node::kSizeShift;
}

std::optional<NodeId> DocumentStore::member(NodeId object, KeyId key) const
{
    if (kind(object) != ValueKind::Object) return std::nullopt;
    const Node& node = m_nodes[object];
    std::size_t count = size(object);
    // Members sit next to each other, so a linear scan comparing KeyIds finds the key without
    // touching any text.
    const Node* children = m_nodes + node.firstChild();
    for (std::size_t i = 0; i < count; ++i)
        if (children[i].key == key) return static_cast<NodeId>(node.firstChild() + i);
    return std::nullopt;
}

std::optional<NodeId> DocumentStore::member(NodeId object, std::string_view key) const
{
    // A key text that was never interned returns nullopt without scanning the members.
    auto id = m_values->keys.find(key);
    if (!id) return std::nullopt;
    return member(object, *id);
}

// An empty Path answers the root. A key segment on a non-object fails inside member's kind check.
std::optional<NodeId> DocumentStore::valueAt(const Path& path) const
{
    if (valueCount() == 0) return std::nullopt;
    NodeId current = m_root;
    for (const PathSegment& segment : path) {
        if (segment.isIndex) {
            if (kind(current) != ValueKind::Array || segment.index >= size(current)) return std::nullopt;
            current = child(current, static_cast<std::size_t>(segment.index));
        } else {
            auto next = member(current, segment.key);
            if (!next) return std::nullopt;
            current = *next;
        }
    }
    return current;
}

std::optional<std::string> DocumentStore::setValueAt(const Path& path, const Scalar& value)
{
    if (path.empty()) return std::string("Cannot replace the root value");
    Path parentPath(path.begin(), path.end() - 1);
    auto parent = valueAt(parentPath);
    if (!parent || !isContainer(*parent)) return std::string("Path does not resolve to a container");
    NodeId target;
    if (path.back().isIndex) {
        if (kind(*parent) != ValueKind::Array || path.back().index >= size(*parent))
            return std::string("Path does not resolve to a value");
        target = child(*parent, static_cast<std::size_t>(path.back().index));
    } else {
        auto m = kind(*parent) == ValueKind::Object ? member(*parent, path.back().key) : std::nullopt;
        if (!m) return std::string("Path does not resolve to a value");
        target = *m;
    }
    // Replacing a container would orphan everything below it.
    if (isContainer(target)) return std::string("Path does not lead to a scalar value");

    // The revision counts both branches, so caches drop whether the edit is written or kept aside.
    ++m_revision;
    // Readers above zero mean some snapshot may be reading these nodes. The new overlay copies the
    // current one plus this edit, and snapshots keep the overlay they were taken with.
    if (m_values->readers.load(std::memory_order_acquire) != 0) {
        // Snapshots are reading the values: this edit waits aside until they are gone.
        m_overlay = EditOverlay::with(m_overlay.get(), target, value);
        return std::nullopt;
    }
    // Folding must come first: left in place, an older aside edit of the same node would still
    // answer reads ahead of the value written here.
    foldOverlay();
    write(m_values->nodes[target], value);
    return std::nullopt;
}

void DocumentStore::foldOverlay() const
{
    if (!m_overlay) return;
    // m_overlay is emptied before the loop, with the local keeping it alive. Afterwards, reads go
    // straight to the nodes.
    std::shared_ptr<const EditOverlay> overlay = std::move(m_overlay);
    for (std::size_t i = 0; i < overlay->size(); ++i) write(m_values->nodes[overlay->node(i)], overlay->value(i));
}

void DocumentStore::write(Node& node, const Scalar& value) const
{
    std::string& arena = m_values->arena;
    switch (value.kind) {
    case ValueKind::String: {
        std::uint64_t offset = arena.size();
        arena.append(value.string);
        // The node is rebuilt with its member key kept; the offset is where the appended text
        // begins in the arena.
        node = Node::string(node.key, offset, value.string.size(), /*inArena=*/true);
        break;
    }
    case ValueKind::Number:
        std::memcpy(&node.payload, &value.number, sizeof value.number);
        node.meta = std::uint32_t(ValueKind::Number);
        if (!value.literal.empty()) {
            std::uint64_t offset = arena.size();
            arena.append(value.literal);
            // numberMeta may return just the kind when the table is full; the arena text is then
            // unreferenced.
            node.meta = numberMeta({offset, std::uint32_t(value.literal.size()), /*inArena=*/true});
        }
        break;
    case ValueKind::Boolean:
        node.payload = value.boolean ? 1 : 0;
        node.meta = std::uint32_t(ValueKind::Boolean);
        break;
    default:
        node.payload = 0;
        node.meta = std::uint32_t(ValueKind::Null);
        break;
    }
}

std::shared_ptr<const DocumentStore> DocumentStore::snapshot() const
{
    // Edits kept aside for readers gone since are written back first: reading them costs more.
    if (m_overlay && m_values->readers.load(std::memory_order_acquire) == 0) foldOverlay();
    // The private constructor leaves m_values null, so no fresh Values is made before the shared
    // one is assigned.
    auto* copy = new DocumentStore(SharedValues{});
    copy->m_text = m_text;
    copy->m_valueSource = m_valueSource;
    copy->m_values = m_values;
    copy->m_nodes = m_nodes;
    copy->m_overlay = m_overlay;
    copy->m_root = m_root;
    copy->m_shapeCount = m_shapeCount;
    copy->m_revision = m_revision;
    copy->m_readOnly = m_readOnly;
    // Counted before the snapshot is handed out, so any later setValueAt on this store sees the
    // reader and edits aside.
    m_values->readers.fetch_add(1, std::memory_order_relaxed);
    return std::shared_ptr<const DocumentStore>(copy, [](const DocumentStore* gone) {
        // Releases every read made through the snapshot to the next edit's acquire.
        gone->m_values->readers.fetch_sub(1, std::memory_order_release);
        delete gone;
    });
}

std::size_t DocumentStore::memoryBytes() const
{
    const Values& v = *m_values;
    // The value source is added only when it is a different buffer from the current text, so
    // shared text is not counted twice.
    return v.nodes.size() * sizeof(Node) + v.arena.capacity() + v.keys.memoryBytes()
        + v.literals.capacity() * sizeof(Literal) + (m_overlay ? m_overlay->memoryBytes() : 0)
        + (m_text ? m_text->size() : 0) + (m_valueSource && m_valueSource != m_text ? m_valueSource->size() : 0);
}

} // namespace zendrel
