/*
 * StringSink appends to the caller's string and rewrites in place, only within bytes it already
 * holds. The base OutputSink refuses every rewrite. SinkWriter batches appends and hands its whole
 * buffer to the sink.
 */
#include "analysis/output_sink.h"

#include <cstring>

namespace zendrel {

bool OutputSink::rewrite(std::uint64_t, std::string_view)
{
    return false;
}

bool StringSink::write(std::string_view bytes)
{
    m_out.append(bytes);
    return true;
}

bool StringSink::rewrite(std::uint64_t offset, std::string_view bytes)
{
    // Written as a subtraction so that offset plus size cannot overflow.
    if (offset > m_out.size() || bytes.size() > m_out.size() - offset) return false;
    std::memcpy(m_out.data() + offset, bytes.data(), bytes.size());
    return true;
}

SinkWriter::SinkWriter(OutputSink& sink, std::size_t chunkBytes) : m_sink(sink), m_chunkBytes(chunkBytes)
{
    m_buffer.reserve(chunkBytes + chunkBytes / 4);
}

bool SinkWriter::flush()
{
    if (!m_failed && !m_buffer.empty() && !m_sink.write(m_buffer)) m_failed = true;
    m_flushed += m_buffer.size();
    m_buffer.clear();
    return !m_failed;
}

} // namespace zendrel
