/*
 * Implements the sinks: memory sinks append and patch in place, the file sink writes through a 1
 * MiB stdio buffer and keeps the first OS error, and SinkWriter batches bytes for any of them.
 */
#include "analysis/export/output_sink.h"

#include <cerrno>
#include <cstring>
#include <system_error>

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
    // Compared without adding offset and size, so nothing wraps: with 10 bytes held, offset 8 and
    // 3 bytes fail, as 3 > 10 − 8.
    if (offset > m_out.size() || bytes.size() > m_out.size() - offset) return false;
    std::memcpy(m_out.data() + offset, bytes.data(), bytes.size());
    return true;
}

MemorySink::MemorySink()
{
#if (defined(__unix__) || defined(__APPLE__)) && UINTPTR_MAX > 0xFFFFFFFFu
    // Address space only (64 GB, far beyond any export); what is never written is never taken
    // from the system. Elsewhere the bytes grow by copying.
    m_bytes.reserveFixed(std::size_t(1) << 36);
#endif
}

bool MemorySink::write(std::string_view bytes)
{
    m_bytes.append(bytes.data(), bytes.size());
    return true;
}

bool MemorySink::rewrite(std::uint64_t offset, std::string_view bytes)
{
    if (offset > m_bytes.size() || bytes.size() > m_bytes.size() - offset) return false;
    std::memcpy(m_bytes.data() + offset, bytes.data(), bytes.size());
    return true;
}

namespace {

#ifdef _WIN32
int seekTo(std::FILE* file, std::int64_t offset, int whence) { return ::_fseeki64(file, offset, whence); }
#else
int seekTo(std::FILE* file, std::int64_t offset, int whence) { return ::fseeko(file, off_t(offset), whence); }
#endif

} // namespace

FileSink::FileSink(std::FILE* file) : m_file(file)
{
    // Seeking to the current position fails on an unseekable stream such as a pipe, and that turns
    // rewrites off.
    m_seekable = seekTo(file, 0, SEEK_CUR) == 0;
    std::setvbuf(file, nullptr, _IOFBF, std::size_t(1) << 20);
}

bool FileSink::write(std::string_view bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size() || fail();
}

bool FileSink::rewrite(std::uint64_t offset, std::string_view bytes)
{
    // Buffered bytes are flushed before the seek so they land at their own offsets, and the file
    // is sought back to its end afterwards so later writes keep appending.
    if (std::fflush(m_file) != 0 || seekTo(m_file, std::int64_t(offset), SEEK_SET) != 0) return fail();
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size();
    return (ok && std::fflush(m_file) == 0 && seekTo(m_file, 0, SEEK_END) == 0) || fail();
}

bool FileSink::finish()
{
    return std::fflush(m_file) == 0 || fail();
}

bool FileSink::fail()
{
    // Only the first failure's reason is kept; an errno of zero is reported as EIO.
    if (m_error.empty()) {
        int code = errno ? errno : EIO;
        m_error = std::generic_category().message(code) + " (os error " + std::to_string(code) + ")";
    }
    return false;
}

SinkWriter::SinkWriter(OutputSink& sink, std::size_t chunkBytes) : m_sink(sink), m_chunkBytes(chunkBytes)
{
    // The extra quarter holds the cell that crosses the threshold before maybeFlush runs.
    m_buffer.reserve(chunkBytes + chunkBytes / 4);
}

bool SinkWriter::flush()
{
    // After a failure nothing more reaches the sink, but the buffer is still emptied so it does
    // not keep growing.
    if (!m_failed && !m_buffer.empty() && !m_sink.write(m_buffer)) m_failed = true;
    m_buffer.clear();
    return !m_failed;
}

} // namespace zendrel
