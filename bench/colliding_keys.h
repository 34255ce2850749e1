#pragma once
// Object keys crafted to collide in a key table hashed with the fixed (unkeyed) FNV-style
// function the reader used before its hash was keyed per process: every key's hash ends in
// the same `bits` low bits, so all of them want one slot of any table up to 2^bits slots.
// Used by the benchmark and the test that show reading such keys stays linear.

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zendrel::hostile {

inline constexpr std::uint64_t kFnvBasis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;
inline constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

// The unkeyed hash the key table used.
inline std::uint64_t unkeyedHash(std::string_view s)
{
    std::uint64_t h = kFnvBasis ^ s.size();
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * kFnvPrime;
        h ^= h >> 29;
    }
    for (; i < s.size(); ++i) h = (h ^ static_cast<unsigned char>(s[i])) * kFnvPrime;
    h ^= h >> 32;
    h *= kGolden;
    return h ^ (h >> 29);
}

inline std::uint64_t inverseOf(std::uint64_t odd)
{
    std::uint64_t inverse = odd; // Newton's iteration doubles the correct low bits each round
    for (int i = 0; i < 6; ++i) inverse *= 2 - odd * inverse;
    return inverse;
}

inline std::uint64_t unshift29(std::uint64_t y) { return y ^ (y >> 29) ^ (y >> 58); }

inline bool plainKeyByte(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

// `count` distinct 16-character keys whose unkeyed hashes agree in their low `bits` bits: the
// first 8 characters are drawn at random, the last 8 solved for by running the hash backwards.
inline std::vector<std::string> collidingKeys(std::size_t count, int bits, std::uint64_t seed = 1)
{
    const std::uint64_t primeInverse = inverseOf(kFnvPrime), goldenInverse = inverseOf(kGolden);
    std::mt19937_64 random(seed);
    std::vector<std::string> keys;
    std::unordered_set<std::string> seen;
    char key[16];
    while (keys.size() < count) {
        for (int i = 0; i < 8; ++i) key[i] = char('a' + random() % 26);
        std::uint64_t first;
        std::memcpy(&first, key, 8);
        std::uint64_t h = ((kFnvBasis ^ 16) ^ first) * kFnvPrime;
        h ^= h >> 29;
        for (int attempt = 0; attempt < 64; ++attempt) {
            const std::uint64_t wanted = random() << bits; // the shared low bits are zero
            std::uint64_t a = unshift29(wanted) * goldenInverse;
            std::uint64_t beforeMix = a ^ (a >> 32);
            std::uint64_t second = (unshift29(beforeMix) * primeInverse) ^ h;
            std::memcpy(key + 8, &second, 8);
            bool plain = true;
            for (int i = 8; i < 16 && plain; ++i) plain = plainKeyByte(static_cast<unsigned char>(key[i]));
            if (plain && seen.emplace(key, 16).second) {
                keys.emplace_back(key, 16);
                break;
            }
        }
    }
    return keys;
}

// `count` distinct random 16-character keys: the yardstick.
inline std::vector<std::string> randomKeys(std::size_t count, std::uint64_t seed = 1)
{
    std::mt19937_64 random(seed);
    std::vector<std::string> keys;
    std::unordered_set<std::string> seen;
    while (keys.size() < count) {
        std::string key(16, ' ');
        for (char& c : key) c = char(0x20 + random() % 0x5F);
        for (char& c : key) if (c == '"' || c == '\\') c = '_';
        if (seen.insert(key).second) keys.push_back(key);
    }
    return keys;
}

// One object holding every key: {"key":0,"key":1,...}.
inline std::string objectOfKeys(const std::vector<std::string>& keys)
{
    std::string doc = "{";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i) doc += ',';
        doc += '"' + keys[i] + "\":" + std::to_string(i);
    }
    return doc + "}";
}

} // namespace zendrel::hostile
