#pragma once
// Where an export's bytes go (a growing string in memory, a file, a counter), and a buffer in
// front of it that hands the sink large pieces, so a writer appends cell by cell and the
// whole output is never held twice.

#include <cstddef>
#include <cstdint>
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
    // Bytes written so far, buffered ones included.
    std::uint64_t position() const { return m_flushed + m_buffer.size(); }

private:
    OutputSink& m_sink;
    std::size_t m_chunkBytes;
    std::string m_buffer;
    std::uint64_t m_flushed = 0;
    bool m_failed = false;
};

} // namespace zendrel
