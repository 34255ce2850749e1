#pragma once
// CRC-32 as ZIP uses it (reflected polynomial 0xEDB88320, initial value and final XOR
// 0xFFFFFFFF), fed in pieces of any size.

#include <cstdint>
#include <string_view>

namespace zendrel {

class Crc32 {
public:
    void update(std::string_view bytes);
    std::uint32_t value() const { return ~m_state; }

private:
    std::uint32_t m_state = 0xFFFFFFFFu;
};

std::uint32_t crc32(std::string_view bytes);

} // namespace zendrel
