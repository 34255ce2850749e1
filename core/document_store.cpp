#include "core/document_store.h"

#include <cstring>

namespace zendrel {

std::size_t DocumentStore::size(NodeId n) const
{
    const Node& node = m_nodes[n];
    return zendrel::isContainer(node.kind()) ? node.childCount() : 0;
}

double DocumentStore::number(NodeId n) const
{
    double d;
    std::memcpy(&d, &m_nodes[n].payload, sizeof d);
    return d;
}

std::string_view DocumentStore::string(NodeId n) const
{
    const Node& node = m_nodes[n];
    const char* base = (node.meta & Node::kArenaFlag) ? m_arena.data() : m_valueSource->data();
    return {base + node.stringOffset(), static_cast<std::size_t>(node.stringLength())};
}

Scalar DocumentStore::scalar(NodeId n) const
{
    switch (kind(n)) {
    case ValueKind::String: return Scalar::fromString(std::string(string(n)));
    case ValueKind::Number: {
        Scalar s = Scalar::fromNumber(number(n));
        s.literal = numberLiteral(n);
        return s;
    }
    case ValueKind::Boolean: return Scalar::fromBool(boolean(n));
    default: return Scalar::null();
    }
}

std::string_view DocumentStore::numberLiteral(NodeId n) const
{
    const Node& node = m_nodes[n];
    std::uint32_t index = node.meta >> Node::kSizeShift;
    if (node.kind() != ValueKind::Number || index == 0) return {};
    const Literal& literal = m_literals[index - 1];
    const char* base = literal.inArena ? m_arena.data() : m_valueSource->data();
    return {base + literal.offset, literal.length};
}

std::uint32_t DocumentStore::numberMeta(Literal literal)
{
    auto meta = std::uint32_t(ValueKind::Number);
    if (m_literals.size() >= kMaxLiterals) return meta;
    m_literals.push_back(literal);
    return meta | std::uint32_t(m_literals.size()) << Node::kSizeShift;
}

std::optional<NodeId> DocumentStore::member(NodeId object, KeyId key) const
{
    if (kind(object) != ValueKind::Object) return std::nullopt;
    const Node& node = m_nodes[object];
    std::size_t count = size(object);
    const Node* children = m_nodes.data() + node.firstChild();
    for (std::size_t i = 0; i < count; ++i)
        if (children[i].key == key) return static_cast<NodeId>(node.firstChild() + i);
    return std::nullopt;
}

std::optional<NodeId> DocumentStore::member(NodeId object, std::string_view key) const
{
    auto id = m_keys.find(key);
    if (!id) return std::nullopt;
    return member(object, *id);
}

std::optional<NodeId> DocumentStore::valueAt(const Path& path) const
{
    if (m_nodes.empty()) return std::nullopt;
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

    Node& node = m_nodes[target];
    ++m_revision;
    switch (value.kind) {
    case ValueKind::String: {
        std::uint64_t offset = m_arena.size();
        m_arena.append(value.string);
        node = Node::string(node.key, offset, value.string.size(), /*inArena=*/true);
        break;
    }
    case ValueKind::Number:
        std::memcpy(&node.payload, &value.number, sizeof value.number);
        node.meta = std::uint32_t(ValueKind::Number);
        if (!value.literal.empty()) {
            std::uint64_t offset = m_arena.size();
            m_arena.append(value.literal);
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
    return std::nullopt;
}

std::size_t DocumentStore::memoryBytes() const
{
    return m_nodes.size() * sizeof(Node) + m_arena.capacity() + m_keys.memoryBytes()
        + m_literals.capacity() * sizeof(Literal)
        + (m_text ? m_text->size() : 0) + (m_valueSource && m_valueSource != m_text ? m_valueSource->size() : 0);
}

} // namespace zendrel
