/*
 * Encodes bytes as standard base64 with padding, and decodes strictly: a text is rejected unless
 * encoding its bytes would produce exactly that text. Both directions share one alphabet. Decoding
 * first checks every symbol against a 256-entry table built at compile time, then converts the
 * text in a second pass. Failures come back as message texts, not as exceptions.
 */
#include "host/base64.h"

#include <array>
#include <cstdint>

namespace zendrel::base64 {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t invalid = 0xFF;

// Every byte outside the alphabet, '=' included, maps to invalid, so one lookup tells a symbol
// from anything else.
constexpr std::array<std::uint8_t, 256> decodeTable()
{
    std::array<std::uint8_t, 256> table{};
    table.fill(invalid);
    for (std::uint8_t i = 0; i < 64; ++i)
        table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}

constexpr std::array<std::uint8_t, 256> values = decodeTable();

std::string symbolError(const char* what, unsigned char byte, std::size_t offset)
{
    return std::string(what) + " " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

} // namespace

void encodeAppend(std::string_view bytes, std::string& out)
{
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t size = bytes.size();
    // Four characters for each started group of three bytes; for 4 bytes, (4 + 2) / 3 * 4 = 8.
    out.reserve(out.size() + (size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        std::uint32_t group = (std::uint32_t(in[i]) << 16) | (std::uint32_t(in[i + 1]) << 8) | in[i + 2];
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += alphabet[(group >> 6) & 63];
        out += alphabet[group & 63];
    }
    // One or two bytes are left over. One byte gives two symbols and "=="; two bytes give three
    // symbols and one "=". For example, "M" (0x4D) gives the indexes 19 and 16, so the output is
    // "TQ==".
    if (i < size) {
        std::uint32_t group = std::uint32_t(in[i]) << 16;
        if (i + 1 < size)
            group |= std::uint32_t(in[i + 1]) << 8;
        out += alphabet[(group >> 18) & 63];
        out += alphabet[(group >> 12) & 63];
        out += i + 1 < size ? alphabet[(group >> 6) & 63] : '=';
        out += '=';
    }
}

std::string encode(std::string_view bytes)
{
    std::string out;
    encodeAppend(bytes, out);
    return out;
}

std::optional<std::string> decode(std::string_view text, std::string& out)
{
    if (text.size() % 4 != 0)
        return "Invalid input length.";
    // Only trailing '=' signs count as padding. An '=' anywhere else stays among the symbols and
    // fails the table check as "Invalid padding". With three trailing '=', the one left over fails
    // the same way.
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    std::size_t symbols = text.size() - padding;
    for (std::size_t i = 0; i < symbols; ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (values[byte] == invalid)
            return symbolError(byte == '=' ? "Invalid padding" : "Invalid symbol", byte, i);
    }
    // out is cleared only after every symbol has passed the check, so a bad length or a bad symbol
    // leaves the caller's string untouched.
    out.clear();
    out.reserve(symbols / 4 * 3 + 2);
    std::uint32_t group = 0;
    int bits = 0;
    // Each symbol adds 6 bits, and a byte is emitted whenever 8 are buffered. For "TQ==", 12 bits
    // give the byte 0x4D and leave 4 bits, which the check below requires to be zero.
    for (std::size_t i = 0; i < symbols; ++i) {
        group = (group << 6) | values[static_cast<unsigned char>(text[i])];
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    // Canonical form: the bits of the last symbol that carry no byte must be zero.
    if (bits > 0 && (group & ((1u << bits) - 1)) != 0)
        return symbolError("Invalid last symbol", static_cast<unsigned char>(text[symbols - 1]), symbols - 1);
    return std::nullopt;
}

} // namespace zendrel::base64
