/*
 * Holds document bytes in one of two kinds of block: on Unix-like systems a size of at least 1 MiB
 * gets an anonymous private mapping, anything smaller gets malloc. The destructor picks the
 * matching release from m_mapped. allocate hands out a writable buffer to fill, and fromString
 * fills one from text and returns it as const.
 */
#include "core/text_buffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define ZENDREL_HAVE_MMAP 1
#endif

namespace zendrel {

namespace {
// Big texts come straight from the OS so that pages are touched only once, by the read.
constexpr std::size_t kMapThreshold = std::size_t(1) << 20;
}

TextBuffer::TextBuffer(char* data, std::size_t size, std::size_t mapped)
    : m_data(data), m_size(size), m_mapped(mapped) {}

TextBuffer::~TextBuffer()
{
#ifdef ZENDREL_HAVE_MMAP
    // A nonzero m_mapped is the length passed to mmap, so munmap releases exactly that mapping and
    // free is skipped.
    if (m_mapped) { ::munmap(m_data, m_mapped); return; }
#endif
    std::free(m_data);
}

std::shared_ptr<TextBuffer> TextBuffer::allocate(std::size_t size)
{
#ifdef ZENDREL_HAVE_MMAP
    if (size >= kMapThreshold) {
        void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
        ::madvise(p, size, MADV_HUGEPAGE);
#endif
        return std::shared_ptr<TextBuffer>(new TextBuffer(static_cast<char*>(p), size, size));
    }
#endif
    // A zero size still asks malloc for one byte, so m_data is a real pointer that free can
    // release.
    char* p = static_cast<char*>(std::malloc(size ? size : 1));
    if (!p) throw std::bad_alloc();
    return std::shared_ptr<TextBuffer>(new TextBuffer(p, size, 0));
}

std::shared_ptr<const TextBuffer> TextBuffer::fromString(std::string_view text)
{
    auto buffer = allocate(text.size());
    if (!text.empty()) std::memcpy(buffer->data(), text.data(), text.size());
    return buffer;
}

void TextBuffer::truncate(std::size_t size)
{
    if (size < m_size) m_size = size;
}

} // namespace zendrel
