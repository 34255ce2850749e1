#pragma once
// An immutable block of document text (UTF-8 bytes), shared without copying between the
// reader, the store, the save worker and the file gateway.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace zendrel {

class TextBuffer {
public:
    // Allocates `size` uninitialised bytes; fill them through data() before sharing.
    static std::shared_ptr<TextBuffer> allocate(std::size_t size);
    static std::shared_ptr<const TextBuffer> fromString(std::string_view text);

    ~TextBuffer();
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    char* data() { return m_data; }
    const char* data() const { return m_data; }
    std::size_t size() const { return m_size; }
    std::string_view view() const { return {m_data, m_size}; }
    // Shrinks the logical size (for example after a short read); never grows.
    void truncate(std::size_t size);

private:
    TextBuffer(char* data, std::size_t size, std::size_t mapped);
    char* m_data;
    std::size_t m_size;
    std::size_t m_mapped; // bytes obtained from the OS directly; 0 when malloc'd
};

using Text = std::shared_ptr<const TextBuffer>;

} // namespace zendrel
