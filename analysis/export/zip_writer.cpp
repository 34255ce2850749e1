/*
 * Writes a ZIP archive of stored entries: each entry is a local header followed by its data,
 * remembered as an Entry (name, CRC-32, size, offset), and finish writes the central directory and
 * end record from those records. Data written through entryData() is checksummed and counted
 * before put sends it on, and put keeps m_position at the offset of the next byte. The first
 * failure is kept in m_error and every later put refuses, so a chain of calls joined by && stops
 * at the first error. An entry either gives its CRC and size up front, checked by endEntry, or has
 * them patched into its header through the sink's rewrite.
 */
#include "analysis/export/zip_writer.h"

namespace zendrel {

namespace {

// ZIP fields are little-endian: the signature 0x04034B50 goes out as the bytes 50 4B 03 04.
void put16(std::string& out, std::uint32_t v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char((v >> 8) & 0xFF));
}

// Only the low 32 bits are kept; checkSize runs on sizes and offsets before they are packed.
void put32(std::string& out, std::uint64_t v)
{
    put16(out, std::uint32_t(v & 0xFFFF));
    put16(out, std::uint32_t((v >> 16) & 0xFFFF));
}

constexpr std::uint32_t kVersion = 20; // 2.0: stored entries in folders

const char* const kTooLarge = "The file would be larger than 4 GB, more than a ZIP container without extensions can hold";

} // namespace

bool ZipWriter::fail(std::string message)
{
    // Only the first failure is kept, so error() names the cause rather than a later consequence.
    if (m_error.empty()) m_error = std::move(message);
    return false;
}

bool ZipWriter::put(std::string_view bytes)
{
    // After any failure nothing more reaches the sink.
    if (!m_error.empty()) return false;
    if (!m_out.write(bytes)) {
        std::string why = m_out.error();
        return fail(why.empty() ? std::string("write failed") : why);
    }
    m_position += bytes.size();
    return true;
}

bool ZipWriter::checkSize(std::uint64_t size)
{
    // True within the 32-bit limit; otherwise fail records kTooLarge and returns false.
    return size <= kMaxSize || fail(kTooLarge);
}

std::string ZipWriter::localHeader(const Entry& entry) const
{
    std::string h;
    h.reserve(kLocalHeaderSize + entry.name.size());
    put32(h, 0x04034B50);
    put16(h, kVersion);
    put16(h, 0); // flags: no data descriptor
    put16(h, 0); // stored
    put16(h, 0); // time
    put16(h, 0); // date
    put32(h, entry.crc);
    put32(h, entry.size);
    put32(h, entry.size);
    put16(h, std::uint32_t(entry.name.size()));
    put16(h, 0); // extra field length
    h.append(entry.name);
    return h;
}

bool ZipWriter::addEntry(std::string_view name, std::string_view data)
{
    // The CRC-32 is computed up front, so whole entries take the known-size path and work with any
    // sink.
    return beginEntry(name, Known{crc32(data), data.size()}) && m_entrySink.write(data) && endEntry();
}

bool ZipWriter::beginEntry(std::string_view name)
{
    if (!m_out.canRewrite()) return fail("the output cannot be rewritten, so entry sizes must be known in advance");
    m_known = false;
    // The entry's offset is the current position, where its local header starts.
    Entry entry{std::string(name), 0, 0, m_position};
    if (!checkSize(entry.offset) || !put(localHeader(entry))) return false;
    m_entries.push_back(std::move(entry));
    m_crc = Crc32();
    m_entrySize = 0;
    m_open = true;
    return true;
}

bool ZipWriter::beginEntry(std::string_view name, Known known)
{
    m_known = true;
    Entry entry{std::string(name), known.crc, known.size, m_position};
    if (!checkSize(entry.offset) || !checkSize(known.size) || !put(localHeader(entry))) return false;
    m_entries.push_back(std::move(entry));
    m_crc = Crc32();
    m_entrySize = 0;
    m_open = true;
    return true;
}

bool ZipWriter::EntrySink::write(std::string_view bytes)
{
    if (!m_zip.m_open) return m_zip.fail("no entry is open");
    m_zip.m_crc.update(bytes);
    m_zip.m_entrySize += bytes.size();
    return m_zip.put(bytes);
}

bool ZipWriter::endEntry()
{
    if (!m_open) return fail("no entry is open");
    m_open = false;
    Entry& entry = m_entries.back();
    // Known sizes are already in the header; the data only has to match them.
    if (m_known) {
        if (entry.crc != m_crc.value() || entry.size != m_entrySize)
            return fail("an entry's data differs from the size and CRC-32 given for it");
        return m_error.empty();
    }
    entry.crc = m_crc.value();
    entry.size = m_entrySize;
    if (!checkSize(entry.size)) return false;
    std::string fields; // CRC-32, compressed and uncompressed size sit 14 bytes into the header
    put32(fields, entry.crc);
    put32(fields, entry.size);
    put32(fields, entry.size);
    // The 14 is the 4 signature bytes plus five 2-byte fields: version, flags, method, time and
    // date.
    if (!m_out.rewrite(entry.offset + 14, fields)) {
        std::string why = m_out.error();
        return fail(why.empty() ? std::string("the output could not be rewritten") : why);
    }
    return m_error.empty();
}

bool ZipWriter::finish()
{
    if (m_open) return fail("an entry is still open");
    // The central directory starts right after the last entry's data.
    std::uint64_t directoryOffset = m_position;
    std::string directory;
    for (const Entry& e : m_entries) {
        put32(directory, 0x02014B50);
        put16(directory, kVersion); // made by
        put16(directory, kVersion); // needed to extract
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, e.crc);
        put32(directory, e.size);
        put32(directory, e.size);
        put16(directory, std::uint32_t(e.name.size()));
        put16(directory, 0); // extra field length
        put16(directory, 0); // comment length
        put16(directory, 0); // disk number start
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, e.offset);
        directory.append(e.name);
    }
    // The end record counts entries in 16-bit fields, so at most 65,535 entries fit.
    if (!checkSize(directoryOffset) || !checkSize(directoryOffset + directory.size()) || m_entries.size() > 0xFFFF)
        return fail(kTooLarge);
    std::string end;
    put32(end, 0x06054B50);
    put16(end, 0);
    put16(end, 0);
    put16(end, std::uint32_t(m_entries.size()));
    put16(end, std::uint32_t(m_entries.size()));
    put32(end, directory.size());
    put32(end, directoryOffset);
    put16(end, 0); // comment length
    return put(directory) && put(end);
}

} // namespace zendrel
