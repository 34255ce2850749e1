#pragma once
// Where an export's bytes go (a growing string in memory, a file, a counter), and a buffer in
// front of it that hands the sink large pieces, so a writer appends cell by cell and the
// whole output is never held twice.

#include "core/node_array.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace zendrel {

class OutputSink {
public:
    virtual ~OutputSink() = default;
    // Appends bytes; false when they could not be written (error() tells why).
    virtual bool write(std::string_view bytes) = 0;
    // True when rewrite() can replace bytes written earlier.
    virtual bool canRewrite() const { return false; }
    // Replaces bytes written earlier, starting at `offset`; the output's end stays where it is.
    virtual bool rewrite(std::uint64_t offset, std::string_view bytes);
    // Why the last write failed; empty when nothing failed.
    virtual std::string error() const { return {}; }
};

// Appends to a string the caller owns.
class StringSink : public OutputSink {
public:
    explicit StringSink(std::string& out) : m_out(out) {}
    bool write(std::string_view bytes) override;
    bool canRewrite() const override { return true; }
    bool rewrite(std::uint64_t offset, std::string_view bytes) override;

private:
    std::string& m_out;
};

// Collects the whole output in memory as one byte sequence that never moves while it grows:
// address space is reserved up front and pages are taken only as bytes arrive (huge pages where
// the system allows), so a big export costs its size once, with no copying on growth.
class MemorySink : public OutputSink {
public:
    MemorySink();
    bool write(std::string_view bytes) override;
    bool canRewrite() const override { return true; }
    bool rewrite(std::uint64_t offset, std::string_view bytes) override;
    std::string_view bytes() const { return {m_bytes.data(), m_bytes.size()}; }

private:
    NodeArray<char> m_bytes;
};

// Writes to an open stdio file (which it does not close); it can go back to fill in bytes when
// the file is seekable. Failures read "{description} (os error {code})".
class FileSink : public OutputSink {
public:
    explicit FileSink(std::FILE* file);
    bool write(std::string_view bytes) override;
    bool canRewrite() const override { return m_seekable; }
    bool rewrite(std::uint64_t offset, std::string_view bytes) override;
    std::string error() const override { return m_error; }
    bool failed() const { return !m_error.empty(); }
    // Flushes what stdio holds; false (with the error set) when that fails.
    bool finish();

private:
    bool fail();
    std::FILE* m_file;
    bool m_seekable = false;
    std::string m_error;
};

// Collects output cell by cell and passes it on to a sink in pieces of about `chunkBytes`.
class SinkWriter {
public:
    explicit SinkWriter(OutputSink& sink, std::size_t chunkBytes = std::size_t(1) << 20);
    ~SinkWriter() = default;

    // Append to this, then call maybeFlush().
    std::string& buffer() { return m_buffer; }
    void append(std::string_view bytes) { m_buffer.append(bytes); }
    void maybeFlush()
    {
        if (m_buffer.size() >= m_chunkBytes) flush();
    }
    // Hands everything buffered to the sink; false once any write failed.
    bool flush();
    bool failed() const { return m_failed; }

private:
    OutputSink& m_sink;
    std::size_t m_chunkBytes;
    std::string m_buffer;
    bool m_failed = false;
};

} // namespace zendrel
