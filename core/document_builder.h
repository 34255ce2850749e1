#pragma once
// Reads strict JSON (RFC 8259) straight into a DocumentStore's node array. One pass, explicit
// stack, no allocation per value: each container's children are gathered on a scratch stack
// and moved next to each other into the store when the container closes.

#include "core/document_store.h"

#include <atomic>
#include <string_view>
#include <vector>

namespace zendrel {

class DocumentBuilder {
public:
    // Prepares a store whose values are read from `source`.
    explicit DocumentBuilder(Text source);

    // Reads exactly one value from [begin, end) (JSON whitespace around it allowed) and keeps
    // it pending. Returns false on any syntax error; the store is then unusable.
    bool readValue(const char* begin, const char* end);

    // Starts/ends the implicit root array that JSON Lines values are gathered into.
    void beginRootArray();
    void endRootArray();

    // Stops reading (readValue fails and cancelled() turns true) once `cancel` is set.
    void setCancel(const std::atomic<bool>* cancel) { m_cancel = cancel; }
    bool cancelled() const { return m_cancelled; }

    // Finishes the store with the pending value as its root.
    DocumentStore finish(bool readOnly);

private:
    struct Frame {
        std::size_t scratchStart;
        KeyId key; // the key under which this container sits in its parent
        bool isObject;
    };

    const char* readString(const char* p, const char* end, bool isKey);
    KeyId internKey(std::string_view key);
    const char* readNumber(const char* p, const char* end);
    void pushScalar(std::uint32_t meta, std::uint64_t payload);
    void closeContainer();
    void orderMembers(Node* first, std::size_t& count);

    DocumentStore m_store;
    NodeArray<Node> m_scratch;
    std::vector<Frame> m_stack;
    std::vector<std::uint32_t> m_seenStamp;
    std::vector<std::uint32_t> m_seenPos;
    std::uint32_t m_stamp = 0;
    ObjectShapes m_shapes;
    KeyId m_pendingKey = kNoKey;
    std::string m_decoded; // scratch for keys with escapes
    // Records in an array repeat their keys in the same order: remember the key last seen at
    // each (depth, member position) and skip hashing when it comes again.
    static constexpr std::size_t kKeyGuesses = 1024;
    KeyId m_keyGuess[kKeyGuesses];
    const char* m_base;
    const std::atomic<bool>* m_cancel = nullptr;
    bool m_cancelled = false;
};

} // namespace zendrel
