#pragma once
// Temporary files of saves in progress, kept where an interrupt handler can find them: it may
// only read memory that is never freed or moved, and trusts only a slot marked complete.

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>

namespace zendrel::files::platform {

template <typename Char, std::size_t PathCapacity, std::size_t Count = 8>
class TemporarySlots {
public:
    // A slot now holding `path`; -1 when the path is too long or every slot is taken.
    int track(const std::basic_string<Char>& path)
    {
        if (path.size() >= PathCapacity)
            return -1;
        for (int i = 0; i < int(Count); ++i) {
            int expected = Free;
            if (m_slots[i].state.compare_exchange_strong(expected, Filling)) {
                std::memcpy(m_slots[i].path, path.c_str(), (path.size() + 1) * sizeof(Char));
                m_slots[i].state.store(Holding);
                return i;
            }
        }
        return -1;
    }

    void untrack(int slot)
    {
        if (slot >= 0)
            m_slots[slot].state.store(Free);
    }

    // Calls remove(path) for every path held; as safe in a handler as `remove` itself.
    template <typename Remove>
    void removeAll(Remove remove)
    {
        for (Slot& slot : m_slots) {
            if (slot.state.load() == Holding)
                remove(slot.path);
        }
    }

private:
    enum : int { Free, Filling, Holding };
    struct Slot {
        std::atomic<int> state{Free};
        Char path[PathCapacity];
    };
    Slot m_slots[Count];
};

} // namespace zendrel::files::platform
