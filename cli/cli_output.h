#pragma once
// Standard output and standard error of zendrel-cli: data goes to standard output in large
// blocks, a reader that closed the pipe ends the output quietly, and every error is one line
// "zendrel-cli: {message}" on standard error.

#include "analysis/export/output_sink.h"
#include "core/text_forms.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace zendrel::cli {

// A file descriptor written in blocks of kBlockBytes. Once a write fails every later write is
// dropped and answers false, so a verb can stop at the next check.
class BlockWriter {
public:
    static constexpr std::size_t kBlockBytes = std::size_t(1) << 20;

    explicit BlockWriter(int fd);
    ~BlockWriter();
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    bool write(std::string_view text);
    bool put(char c);
    // Writes `text` and a line feed.
    bool line(std::string_view text);
    // For streaming writers such as writeJsonText: answers false once the output failed.
    TextSink sink();
    bool flush();

    // False once the reader closed the pipe or a write failed.
    bool ok() const { return !m_readerClosed && m_error.empty(); }
    bool readerClosed() const { return m_readerClosed; }
    // The operating system's description of a failure other than a closed pipe; empty if none.
    const std::string& error() const { return m_error; }

private:
    bool writeThrough(const char* data, std::size_t size);

    int m_fd;
    std::unique_ptr<char[]> m_block;
    std::size_t m_used = 0;
    bool m_readerClosed = false;
    std::string m_error;
};

// Ignores SIGPIPE (a closed pipe becomes a failed write) and puts the standard streams in
// binary mode where the platform distinguishes it. Call once, first thing.
void prepareStandardStreams();

// The one standard output writer every verb writes its data through.
BlockWriter& standardOutput();

// Standard output as a sink for the table and workbook writers (it cannot rewrite).
OutputSink& standardOutputSink();

// Writes text to standard error unchanged (the usage and help on a wrong usage).
void writeError(std::string_view text);
// Prints "zendrel-cli: {message}" as one line on standard error: a notice beside the data
// (a count, a warning) that is not a failure.
void reportNotice(std::string_view message);
// Prints "zendrel-cli: {message}" as one line on standard error; answers `status`.
int reportError(int status, std::string_view message);
// Prints "zendrel-cli: {name}: {message}" for a failure about one file; answers `status`.
int reportError(int status, std::string_view name, std::string_view message);

// Flushes standard output after a verb ran and gives the run's exit status: the verb's own,
// or 2 with an error line when the output could not be written for another reason than a
// reader that closed the pipe (which ends the run quietly).
int finishOutput(int status);

} // namespace zendrel::cli
