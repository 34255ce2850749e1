#pragma once
// A ZIP container whose entries are stored without compression and without data descriptors:
// each local header already holds the entry's CRC-32 and sizes. All timestamps are zero and
// there are no extra fields or comments. Sizes and offsets must fit ZIP's 32-bit fields.

#include "analysis/export/crc32.h"
#include "analysis/export/output_sink.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zendrel {

class ZipWriter {
public:
    explicit ZipWriter(OutputSink& out) : m_out(out), m_entrySink(*this) {}

    // Writes a whole entry.
    bool addEntry(std::string_view name, std::string_view data);

    // Starts an entry whose data is then written through entryData(). Without known sizes the
    // header is written with zeros and filled in by endEntry(), which needs a sink that can
    // rewrite; with `known` the header holds the given CRC and size, which the data must match.
    struct Known {
        std::uint32_t crc;
        std::uint64_t size;
    };
    bool beginEntry(std::string_view name);
    bool beginEntry(std::string_view name, Known known);
    OutputSink& entryData() { return m_entrySink; }
    bool endEntry();

    // Writes the central directory and the end record.
    bool finish();

    // Why a call failed: the sink's message, or a size beyond ZIP's 32-bit fields.
    const std::string& error() const { return m_error; }

    static constexpr std::uint64_t kMaxSize = 0xFFFFFFFFu;
    static constexpr std::size_t kLocalHeaderSize = 30;
    static constexpr std::size_t kCentralHeaderSize = 46;
    static constexpr std::size_t kEndRecordSize = 22;

private:
    struct Entry {
        std::string name;
        std::uint32_t crc = 0;
        std::uint64_t size = 0;
        std::uint64_t offset = 0;
    };
    // Counts and checksums an entry's data on its way to the container.
    class EntrySink : public OutputSink {
    public:
        explicit EntrySink(ZipWriter& zip) : m_zip(zip) {}
        bool write(std::string_view bytes) override;
        std::string error() const override { return m_zip.m_error; }

    private:
        ZipWriter& m_zip;
    };

    bool put(std::string_view bytes);
    bool fail(std::string message);
    std::string localHeader(const Entry& entry) const;
    bool checkSize(std::uint64_t size);

    OutputSink& m_out;
    EntrySink m_entrySink;
    std::vector<Entry> m_entries;
    std::uint64_t m_position = 0;
    Crc32 m_crc;
    std::uint64_t m_entrySize = 0;
    bool m_open = false;
    bool m_known = false;
    std::string m_error;
};

} // namespace zendrel
