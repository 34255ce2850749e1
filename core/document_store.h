#pragma once
// The in-memory document of one tab: the text as last read or saved, and the parsed values in
// one contiguous node array (no allocation per value). Strings without escapes stay in the
// text they were read from; object keys are interned; every container's children are stored
// next to each other, members already in key order, so a child is reached in O(1).
// Readers on other threads or across event-loop turns take a StableDocument of the store
// (core/stable_document.h), which shares these values; while one is held, edits are kept aside.

#include "core/node_array.h"
#include "core/object_shapes.h"
#include "core/path.h"
#include "core/scalar.h"
#include "core/text_buffer.h"
#include "core/value_kind.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zendrel {

using NodeId = std::uint32_t;
inline constexpr KeyId kNoKey = 0xFFFFFFFFu;

// Interned object keys: each distinct key text is stored once and named by a KeyId.
class KeyTable {
public:
    KeyId intern(std::string_view key);
    std::optional<KeyId> find(std::string_view key) const;
    std::string_view text(KeyId id) const { return {m_bytes.data() + m_offsets[id], m_offsets[id + 1] - m_offsets[id]}; }
    // Index-like: canonical decimal text of an integer 0..4294967294.
    bool isIndexLike(KeyId id) const { return m_indexValue[id] >= 0; }
    std::int64_t indexValue(KeyId id) const { return m_indexValue[id]; }
    std::size_t size() const { return m_indexValue.size(); }
    std::size_t memoryBytes() const;
    // The most slots a lookup of a stored key visits: small unless keys pile up on one slot.
    std::size_t longestProbe() const;

private:
    void rehash(std::size_t slots);
    std::size_t slotOf(std::string_view key, std::uint64_t hash) const;
    std::string m_bytes;
    std::vector<std::size_t> m_offsets{0};
    std::vector<std::int64_t> m_indexValue;
    std::vector<std::uint32_t> m_slots; // open addressing: KeyId + 1, 0 = empty
    std::vector<std::uint64_t> m_slotHash; // the key's whole hash, per slot
};

// One value. 16 bytes.
//  container: payload = first child NodeId (low 32 bits) | child count (high 32 bits);
//             an object's meta holds its ShapeId above the kind
//  string:    payload = byte offset (low 40 bits) | length bits 28.. (high 24 bits);
//             meta holds length bits 0..27; the arena flag says whether the offset is into the
//             decoded-string arena or into the text the values were read from
//  number:    payload = the double's bits; meta holds, above the kind, 1 + the index of the
//             file's own text in the literal table when the number text would say another number
//  boolean:   payload 0 or 1
struct Node {
    std::uint64_t payload;
    KeyId key;          // the member's key when the parent is an object, else kNoKey
    std::uint32_t meta; // kind (3 bits) | arena flag (1 bit) | low 28 bits of a string's length

    static constexpr std::uint32_t kKindMask = 0x7;
    static constexpr std::uint32_t kArenaFlag = 0x8;
    static constexpr std::uint32_t kSizeShift = 4;
    static constexpr std::uint64_t kOffsetMask = (std::uint64_t(1) << 40) - 1;

    ValueKind kind() const { return static_cast<ValueKind>(meta & kKindMask); }
    std::uint32_t firstChild() const { return static_cast<std::uint32_t>(payload); }
    std::uint32_t childCount() const { return static_cast<std::uint32_t>(payload >> 32); }
    std::uint64_t stringOffset() const { return payload & kOffsetMask; }
    std::uint64_t stringLength() const { return (meta >> kSizeShift) | ((payload >> 40) << 28); }
    ShapeId shape() const { return meta >> kSizeShift; }

    static Node container(ValueKind kind, KeyId key, std::uint32_t first, std::uint32_t count,
                          ShapeId shape = kEmptyShape)
    {
        return {std::uint64_t(first) | (std::uint64_t(count) << 32), key, std::uint32_t(kind) | shape << kSizeShift};
    }
    static Node string(KeyId key, std::uint64_t offset, std::uint64_t length, bool inArena)
    {
        return {offset | ((length >> 28) << 40), key,
                std::uint32_t(ValueKind::String) | (inArena ? kArenaFlag : 0u)
                    | (std::uint32_t(length & 0x0FFFFFFF) << kSizeShift)};
    }
};

class EditOverlay;

class DocumentStore {
public:
    DocumentStore() = default;
    DocumentStore(DocumentStore&&) noexcept = default;
    DocumentStore& operator=(DocumentStore&&) noexcept = default;
    // Two stores editing one set of values would change each other's: only snapshots share them.
    DocumentStore(const DocumentStore&) = delete;
    DocumentStore& operator=(const DocumentStore&) = delete;

    // The text as last read from disk or written by a save; the base that saving splices into.
    std::string_view text() const { return m_text ? m_text->view() : std::string_view{}; }
    const Text& textBuffer() const { return m_text; }
    bool readOnly() const { return m_readOnly; }
    NodeId root() const { return m_root; }

    ValueKind kind(NodeId n) const
    {
        // Kept small, so walks still inline it; edits kept aside are looked up out of line.
        if (m_overlay) [[unlikely]] return editedKind(n);
        return m_nodes[n].kind();
    }
    bool isContainer(NodeId n) const { return zendrel::isContainer(kind(n)); }
    bool isPlainObject(NodeId n) const { return kind(n) == ValueKind::Object; }
    // Number of elements or members of a container; 0 for scalars.
    std::size_t size(NodeId n) const;
    // The i-th element or member (members in key order).
    NodeId child(NodeId container, std::size_t i) const { return static_cast<NodeId>(m_nodes[container].firstChild() + i); }
    // The member of an object with this key, if any.
    std::optional<NodeId> member(NodeId object, std::string_view key) const;
    std::optional<NodeId> member(NodeId object, KeyId key) const;
    // The key of a member node (a child of an object).
    std::string_view key(NodeId member) const { return m_values->keys.text(m_nodes[member].key); }
    KeyId keyId(NodeId member) const { return m_nodes[member].key; }
    const KeyTable& keys() const { return m_values->keys; }
    // Objects with equal shapes have the same keys in the same order; kNoShape when not known.
    ShapeId shape(NodeId object) const { return kind(object) == ValueKind::Object ? m_nodes[object].shape() : kNoShape; }
    std::size_t shapeCount() const { return m_shapeCount; }

    double number(NodeId n) const;
    bool boolean(NodeId n) const
    {
        if (m_overlay) [[unlikely]] return editedBoolean(n);
        return m_nodes[n].payload != 0;
    }
    // WTF-8 bytes; valid until the next setValueAt, or a StableDocument taken of the store.
    std::string_view string(NodeId n) const;
    Scalar scalar(NodeId n) const;           // kind Null for containers
    // The file's own text of a number whose number text would say another number (1e400,
    // 12345678901234567890); empty for every other value.
    std::string_view numberLiteral(NodeId n) const;

    std::optional<NodeId> valueAt(const Path& path) const;
    // Fails with "Cannot replace the root value", "Path does not resolve to a container" or, for
    // a container, "Path does not lead to a scalar value"; returns the failure text, or nullopt
    // on success. Only scalars are ever replaced; a number keeps the value's literal. Snapshots
    // taken before keep reading the value they had.
    std::optional<std::string> setValueAt(const Path& path, const Scalar& value);
    // The text becomes `text`; the values are not read again. Snapshots keep their text.
    void replaceText(Text text) { m_text = std::move(text); }

    // Counts the changes made through setValueAt, so caches of derived data know when to drop.
    std::uint64_t revision() const { return m_revision; }

    std::size_t valueCount() const { return m_values ? m_values->nodes.size() : 0; }
    std::size_t memoryBytes() const;

private:
    friend class DocumentBuilder;
    friend class StableDocument;
    // Texts of numbers their number text would misstate: in the value source, or in the arena.
    struct Literal {
        std::uint64_t offset;
        std::uint32_t length;
        bool inArena;
    };
    // The values, shared by the store and its snapshots. They are written only while no
    // snapshot reads them; meanwhile edits go to the overlay.
    struct Values {
        NodeArray<Node> nodes;
        std::string arena; // decoded strings (escapes, edits); grows only while nobody reads
        std::vector<Literal> literals;
        KeyTable keys;
        std::atomic<std::size_t> readers{0}; // snapshots alive
    };

    struct SharedValues {};
    explicit DocumentStore(SharedValues) : m_values(nullptr) {}
    // A read-only store sharing this one's values as they are now (see StableDocument).
    std::shared_ptr<const DocumentStore> snapshot() const;
    ValueKind editedKind(NodeId n) const;
    bool editedBoolean(NodeId n) const;
    void write(Node& node, const Scalar& value) const;
    // Writes the edits kept aside into the values; only while no snapshot reads them.
    void foldOverlay() const;

    static constexpr std::size_t kMaxLiterals = (std::size_t(1) << 28) - 2;
    // Records a literal and answers the meta of a number node holding it (just the kind when
    // the table is full).
    std::uint32_t numberMeta(Literal literal) const;

    Text m_text;         // current text
    Text m_valueSource;  // the text the values were read from (unescaped strings point into it)
    std::shared_ptr<Values> m_values = std::make_shared<Values>();
    // m_values->nodes.data(), set once the values are read: every read starts here.
    const Node* m_nodes = nullptr;
    // Edits made while snapshots read the values. Writing them back leaves every value as it is,
    // so a const store may do it too.
    mutable std::shared_ptr<const EditOverlay> m_overlay;
    NodeId m_root = 0;
    std::size_t m_shapeCount = 1;
    std::uint64_t m_revision = 0;
    bool m_readOnly = false;
};

} // namespace zendrel
