/*
 * Computes SipHash-1-3 under a 128-bit key drawn once per process. Input is absorbed as 8-byte
 * native-order words with one compression round each, then one last word holding the leftover
 * bytes and the length's low byte, then three finalization rounds. The integer overload gives the
 * same hash as the string overload does for that integer's 8 native bytes.
 */
#include "core/keyed_hash.h"

#include <chrono>
#include <cstring>
#include <random>

namespace zendrel {

namespace {

struct SipKey {
    std::uint64_t k0;
    std::uint64_t k1;
};

SipKey drawKey()
{
    try {
        std::random_device device;
        // Each call yields an unsigned int, so two calls are joined to form one 64-bit key half.
        auto word = [&device] { return std::uint64_t(device()) << 32 | device(); };
        return SipKey{word(), word()};
    } catch (...) {
        // No entropy source: the clock and the address of this stack frame still differ from
        // run to run, which is all a document author cannot predict.
        int local = 0;
        auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        return SipKey{now ^ 0x736f6d6570736575ull, reinterpret_cast<std::uintptr_t>(&local) ^ 0x646f72616e646f6dull};
    }
}

const SipKey& processKey()
{
    // A function-local static is initialized exactly once, even when first calls race, so every
    // hash in the process uses one key.
    static const SipKey key = drawKey();
    return key;
}

// The shift count b must lie in 1..63, and every call passes a constant in that range.
inline std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

struct SipState {
    std::uint64_t v0, v1, v2, v3;

    explicit SipState(const SipKey& key)
        : v0(key.k0 ^ 0x736f6d6570736575ull)
        , v1(key.k1 ^ 0x646f72616e646f6dull)
        , v2(key.k0 ^ 0x6c7967656e657261ull)
        , v3(key.k1 ^ 0x7465646279746573ull)
    {
    }
    void round()
    {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    }
    void absorb(std::uint64_t m)
    {
        v3 ^= m;
        round();
        v0 ^= m;
    }
    std::uint64_t finish()
    {
        v2 ^= 0xff;
        round();
        round();
        round();
        return v0 ^ v1 ^ v2 ^ v3;
    }
};

} // namespace

std::uint64_t keyedHash(std::string_view bytes)
{
    SipState state(processKey());
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t m;
        std::memcpy(&m, p, 8);
        state.absorb(m);
    }
    // The length's low byte fills the top byte and the 0..7 leftover bytes fill the low bytes. A
    // length that is a multiple of 8 still absorbs this word, with no data bytes in it.
    std::uint64_t last = std::uint64_t(bytes.size() & 0xff) << 56;
    for (std::size_t i = 0; i < n; ++i)
        last |= std::uint64_t(static_cast<unsigned char>(p[i])) << (8 * i);
    state.absorb(last);
    return state.finish();
}

std::uint64_t keyedHash(std::uint64_t value)
{
    SipState state(processKey());
    state.absorb(value);
    // This is the word the string overload builds for an 8-byte input: no leftover bytes and
    // length 8.
    state.absorb(std::uint64_t(8) << 56);
    return state.finish();
}

} // namespace zendrel
