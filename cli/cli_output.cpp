/*
 * Implements the command's two output paths. Data goes through one static BlockWriter on
 * descriptor 1: small writes are copied into a 1 MiB block, larger ones go straight through, and a
 * closed pipe or failed write is latched so every later write is dropped. Messages go to
 * descriptor 2 unbuffered, each as one line through its own write loop. finishOutput flushes the
 * block at the end and turns a write failure, other than a closed reader, into the run's exit
 * status.
 */
#include "cli/cli_output.h"

#include "cli/cli_commands.h"
#include "host/file_platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace zendrel::cli {

namespace {

// Caps one call at 1 GiB because _write takes an unsigned count; the callers loop over the rest.
constexpr std::size_t kLargestWrite = std::size_t(1) << 30;

// One write call; -1 with errno set on failure.
long long writeSome(int fd, const char* data, std::size_t size)
{
#if defined(_WIN32)
    return ::_write(fd, data, static_cast<unsigned>(std::min(size, kLargestWrite)));
#else
    return ::write(fd, data, std::min(size, kLargestWrite));
#endif
}

// Standard error is written unbuffered, each message in one piece so that lines of processes
// sharing the terminal do not interleave; a failure to write it has nowhere to be reported.
void writeAllToError(std::string_view text)
{
    while (!text.empty()) {
        long long n = writeSome(2, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte write or a non-EINTR error abandons the rest of the message silently.
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::string oneLine(std::string_view text)
{
    std::string line(text);
    // Line breaks become spaces so each message stays one line: "a\nb" prints "zendrel-cli: a b".
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return line;
}

} // namespace

BlockWriter::BlockWriter(int fd) : m_fd(fd), m_block(new char[kBlockBytes]) {}

BlockWriter::~BlockWriter() = default;

bool BlockWriter::write(std::string_view text)
{
    if (!ok()) return false;
    // With 10 bytes free, a 20-byte text flushes the block and then becomes the start of the next
    // one.
    if (text.size() <= kBlockBytes - m_used) {
        std::memcpy(m_block.get() + m_used, text.data(), text.size());
        m_used += text.size();
        return true;
    }
    if (!flush()) return false;
    // Text of a whole block or more bypasses the buffer, and the flush before it keeps the bytes
    // in order.
    if (text.size() >= kBlockBytes) return writeThrough(text.data(), text.size());
    std::memcpy(m_block.get(), text.data(), text.size());
    m_used = text.size();
    return true;
}

bool BlockWriter::put(char c)
{
    return write(std::string_view(&c, 1));
}

bool BlockWriter::line(std::string_view text)
{
    return write(text) && put('\n');
}

TextSink BlockWriter::sink()
{
    return [this](std::string_view chunk) { return write(chunk); };
}

bool BlockWriter::flush()
{
    if (!ok()) return false;
    std::size_t used = m_used;
    // m_used is cleared before the write, so a failed flush drops the buffered bytes instead of
    // sending them again later.
    m_used = 0;
    return used == 0 || writeThrough(m_block.get(), used);
}

bool BlockWriter::writeThrough(const char* data, std::size_t size)
{
    while (size > 0) {
        long long n = writeSome(m_fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        // EPIPE can reach here only because prepareStandardStreams ignores SIGPIPE; it sets
        // readerClosed and leaves m_error empty.
        if (n < 0 && errno == EPIPE) {
            m_readerClosed = true;
            return false;
        }
        if (n <= 0) {
            // A write that returns 0 is recorded as an error so the loop cannot spin forever.
            m_error = n < 0 ? files::platform::osErrorText(errno) : std::string("failed to write whole buffer");
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void prepareStandardStreams()
{
#if defined(_WIN32)
    ::_setmode(::_fileno(stdin), _O_BINARY);
    ::_setmode(::_fileno(stdout), _O_BINARY);
#else
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

BlockWriter& standardOutput()
{
    // Built on first use; the destructor does not flush, so bytes still in the block reach the
    // descriptor only through flush or finishOutput.
    static BlockWriter writer(1);
    return writer;
}

OutputSink& standardOutputSink()
{
    class StandardOutputSink : public OutputSink {
    public:
        bool write(std::string_view bytes) override { return standardOutput().write(bytes); }
        std::string error() const override
        {
            // A closed reader leaves m_error empty, so it is described with fixed text instead.
            return standardOutput().readerClosed() ? "the reader closed standard output" : standardOutput().error();
        }
    };
    static StandardOutputSink sink;
    return sink;
}

void writeError(std::string_view text)
{
    writeAllToError(text);
}

void reportNotice(std::string_view message)
{
    writeAllToError("zendrel-cli: " + oneLine(message) + "\n");
}

int reportError(int status, std::string_view message)
{
    reportNotice(message);
    return status;
}

int reportError(int status, std::string_view name, std::string_view message)
{
    return reportError(status, std::string(name) + ": " + std::string(message));
}

int finishOutput(int status)
{
    BlockWriter& out = standardOutput();
    out.flush();
    // Also flushes anything written through C stdio to stdout.
    std::fflush(stdout);
    if (out.readerClosed() || out.error().empty()) return status;
    reportError(kExitReadFailure, "cannot write the output: " + out.error());
    // A nonzero status from the verb is kept; only a success becomes kExitReadFailure.
    return status == kExitOk ? kExitReadFailure : status;
}

} // namespace zendrel::cli
