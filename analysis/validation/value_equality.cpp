/*
 * Compares and hashes JSON values without recursion. equalValues walks pairs of nodes on a stack
 * of pending pairs, and valueHash folds each container into an accumulator on a stack of open
 * containers. Both poll an optional cancel flag through cancelled(). Both treat scalars by the
 * same per-kind rules, so values that equalValues accepts get the same hash.
 */
#include "analysis/validation/value_equality.h"

#include <cstring>
#include <utility>
#include <vector>

namespace zendrel {

namespace {

constexpr std::uint32_t kCancelCheckInterval = 4096;

std::uint64_t mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
}

// The flag is read only on every 4096th call within one walk, e.g. the 4096th and the 8192nd; with
// no flag, ticks never advance.
bool cancelled(const std::atomic<bool>* cancel, std::uint32_t& ticks)
{
    return cancel && ++ticks % kCancelCheckInterval == 0 && cancel->load(std::memory_order_relaxed);
}

std::uint64_t scalarHash(const DocumentStore& store, NodeId node)
{
    switch (store.kind(node)) {
    case ValueKind::String: return stringValueHash(store.string(node));
    case ValueKind::Number: {
        double d = store.number(node);
        // Assigning 0 turns -0 into +0, whose bits differ. The two then hash alike, as they must,
        // since equalScalars compares with == and calls them equal.
        if (d == 0) d = 0; // -0 equals 0
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        return mix(bits ^ 0x3);
    }
    case ValueKind::Boolean: return mix(store.boolean(node) ? 0x11 : 0x12);
    default: return mix(0x13);
    }
}

bool equalScalars(const DocumentStore& a, NodeId x, const DocumentStore& b, NodeId y)
{
    switch (a.kind(x)) {
    case ValueKind::String: return a.string(x) == b.string(y);
    case ValueKind::Number: return a.number(x) == b.number(y);
    case ValueKind::Boolean: return a.boolean(x) == b.boolean(y);
    // Other scalar kinds carry no value to compare here; the callers have already matched the
    // kinds.
    default: return true;
    }
}

} // namespace

std::uint64_t stringValueHash(std::string_view wtf8)
{
    std::uint64_t h = 0xcbf29ce484222325ull;
    // Bytes are folded in one at a time by xor and multiply, and the length is mixed in at the
    // end.
    for (unsigned char c : wtf8) h = (h ^ c) * 0x100000001b3ull;
    return mix(h ^ wtf8.size());
}

bool equalValues(const DocumentStore& a, NodeId x, const DocumentStore& b, NodeId y, const std::atomic<bool>* cancel)
{
    // A scalar root is compared directly, with no stack and no cancel check.
    if (!a.isContainer(x)) return a.kind(x) == b.kind(y) && equalScalars(a, x, b, y);
    std::vector<std::pair<NodeId, NodeId>> pending{{x, y}};
    std::uint32_t ticks = 0;
    while (!pending.empty()) {
        auto [p, q] = pending.back();
        pending.pop_back();
        if (cancelled(cancel, ticks)) return false;
        // A node of one store equals itself, so its whole subtree is skipped.
        if (&a == &b && p == q) continue;
        ValueKind kind = a.kind(p);
        if (kind != b.kind(q)) return false;
        if (!isContainer(kind)) {
            if (!equalScalars(a, p, b, q)) return false;
            continue;
        }
        std::size_t n = a.size(p);
        if (n != b.size(q)) return false;
        for (std::size_t i = 0; i < n; ++i) {
            NodeId left = a.child(p, i);
            if (kind == ValueKind::Array) {
                pending.emplace_back(left, b.child(q, i));
                continue;
            }
            // Members are matched by key, not by position: with equal sizes, each of a's members
            // must be found in b.
            std::optional<NodeId> right = b.member(q, a.key(left));
            if (!right) return false;
            pending.emplace_back(left, *right);
        }
    }
    return true;
}

std::uint64_t valueHash(const DocumentStore& store, NodeId node, const std::atomic<bool>* cancel)
{
    if (!store.isContainer(node)) return scalarHash(store, node);
    struct Open {
        NodeId node;
        std::size_t next;
        std::uint64_t acc;
    };
    std::vector<Open> open{{node, 0, 0}};
    std::uint32_t ticks = 0;
    std::uint64_t finished = 0;
    while (true) {
        Open& top = open.back();
        bool isArray = store.kind(top.node) == ValueKind::Array;
        if (top.next < store.size(top.node)) {
            NodeId child = store.child(top.node, top.next++);
            if (store.isContainer(child)) {
                open.push_back({child, 0, 0});
                continue;
            }
            std::uint64_t h = scalarHash(store, child);
            // Array elements fold in order by multiply-and-add, so [1,2] and [2,1] differ. Object
            // members are summed, so their order does not change the hash.
            if (isArray) top.acc = top.acc * 0x9E3779B97F4A7C15ull + h;
            else top.acc += mix(stringValueHash(store.key(child)) ^ h);
            if (cancelled(cancel, ticks)) return 0;
            continue;
        }
        // The kind tag and the member count go into the finished hash, so [] and {} are mixed with
        // different tags.
        finished = mix(top.acc ^ (isArray ? 0x21 : 0x22) ^ (std::uint64_t(store.size(top.node)) << 8));
        NodeId done = top.node;
        open.pop_back();
        if (open.empty()) return finished;
        Open& parent = open.back();
        if (store.kind(parent.node) == ValueKind::Array) parent.acc = parent.acc * 0x9E3779B97F4A7C15ull + finished;
        else parent.acc += mix(stringValueHash(store.key(done)) ^ finished);
    }
}

} // namespace zendrel
