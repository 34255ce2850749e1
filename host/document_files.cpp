#include "host/document_files.h"

#include "core/utf8_validate.h"
#include "host/base64.h"
#include "host/file_platform.h"

#include <algorithm>
#include <random>
#include <vector>

namespace zendrel::files {

namespace fs = std::filesystem;
using platform::NativeFile;

namespace {

template <class T>
FileResult<T> fail(std::string_view message)
{
    return FileResult<T>::failure(std::string(message));
}

// Absolute and NUL-free, the two checks both resolutions start with.
std::optional<std::string_view> checkPath(std::string_view path, fs::path& out)
{
    // A NUL would cut the path short, so the absolute test must not look past it either.
    out = platform::pathFromUtf8(path.substr(0, path.find('\0')));
    if (!out.is_absolute())
        return msgNotAbsolute;
    if (path.find('\0') != std::string_view::npos)
        return msgNul;
    return std::nullopt;
}

FileResult<fs::path> resolveForReading(std::string_view path)
{
    fs::path checked;
    if (auto message = checkPath(path, checked))
        return fail<fs::path>(*message);
    std::error_code error;
    fs::path canonical = fs::canonical(checked, error);
    if (error)
        return FileResult<fs::path>::failure(platform::errorText(error));
    return canonical;
}

// Lexical components, ignoring "." and the empty name a trailing separator leaves, so
// "/a/b/" and "/a/b/." both name "b" in "/a".
std::vector<fs::path> meaningfulComponents(const fs::path& path)
{
    std::vector<fs::path> parts;
    for (const fs::path& part : path) {
        if (part.empty() || part == ".")
            continue;
        parts.push_back(part);
    }
    return parts;
}

bool isRootPart(const fs::path& part)
{
    return part.has_root_name() || part.has_root_directory();
}

FileResult<fs::path> resolveForWriting(std::string_view path)
{
    fs::path checked;
    if (auto message = checkPath(path, checked))
        return fail<fs::path>(*message);
    std::vector<fs::path> parts = meaningfulComponents(checked);
    if (parts.empty() || isRootPart(parts.back()))
        return fail<fs::path>(msgNoParent);
    if (parts.back() == "..")
        return fail<fs::path>(msgNoFileName);
    fs::path parent;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        parent /= parts[i];
    std::error_code error;
    fs::path canonicalParent = fs::canonical(parent, error);
    if (error)
        return FileResult<fs::path>::failure(platform::errorText(error));
    if (!fs::is_directory(canonicalParent, error))
        return fail<fs::path>(msgParentNotDirectory);
    fs::path target = canonicalParent / parts.back();
    // Saving through a link must reach the file it names (the one read_doc read), not
    // replace the link with a copy.
    if (fs::is_symlink(target, error)) {
        fs::path linked = fs::canonical(target, error);
        if (!error)
            return linked;
    }
    return target;
}

std::optional<std::string> stampOf(const platform::FileMetadata& meta)
{
    return formatStamp(meta.size, meta.seconds, meta.nanos);
}

std::optional<std::string> currentStamp(const fs::path& path)
{
    FileResult<platform::FileMetadata> meta = platform::metadataOf(path);
    return meta ? stampOf(meta.value()) : std::nullopt;
}

std::string randomSuffix()
{
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, 61);
    std::string suffix(6, 'x');
    for (char& c : suffix)
        c = alphabet[pick(generator)];
    return suffix;
}

// Creates ".{name}.{six random characters}" beside `target`, drawing again on a name clash.
FileResult<fs::path> createTemporary(const fs::path& target, NativeFile& file)
{
    for (;;) {
        fs::path name(".");
        name += target.filename();
        name += "." + randomSuffix();
        fs::path candidate = target.parent_path() / name;
        std::string error;
        switch (platform::createExclusive(candidate, file, error)) {
        case platform::CreateOutcome::Created: return candidate;
        case platform::CreateOutcome::Exists: continue;
        case platform::CreateOutcome::Failed: return FileResult<fs::path>::failure(error);
        }
    }
}

FileResult<Nothing> writeAll(const NativeFile& file, std::string_view bytes)
{
    while (!bytes.empty()) {
        FileResult<std::size_t> put = platform::writeSome(file, bytes.data(), bytes.size());
        if (!put)
            return FileResult<Nothing>::failure(put.error());
        if (put.value() == 0)
            return fail<Nothing>(msgWriteZero);
        bytes.remove_prefix(put.value());
    }
    return Nothing{};
}

// Checks UTF-8 piece by piece as the text arrives, while each piece is still in the cache.
// Concatenated valid pieces are valid, so each cut only has to fall before any sequence
// that may continue in the next piece.
class PiecewiseUtf8Check {
public:
    void advance(const char* data, std::size_t end, bool final)
    {
        std::size_t cut = final ? end : cutBefore(data, end);
        if (cut <= m_checked)
            return;
        m_valid = m_valid && isValidUtf8(std::string_view(data + m_checked, cut - m_checked));
        m_checked = cut;
    }
    bool valid() const { return m_valid; }

private:
    std::size_t cutBefore(const char* data, std::size_t end) const
    {
        auto byte = [data](std::size_t i) { return static_cast<unsigned char>(data[i]); };
        std::size_t cut = end;
        for (int backed = 0; backed < 3 && cut > m_checked && (byte(cut - 1) & 0xC0) == 0x80; ++backed)
            --cut;
        if (cut > m_checked && byte(cut - 1) >= 0xC0)
            --cut;
        return cut;
    }

    std::size_t m_checked = 0;
    bool m_valid = true;
};

constexpr std::size_t readPiece = 4 * 1024 * 1024;

// Reads to the end of the file into one buffer sized from its metadata, so a large file is
// read once, without zero-filling or copying, and checked as strict UTF-8 on the way. A file
// that grew meanwhile is read to its end.
FileResult<Text> readWhole(const NativeFile& file, std::uint64_t expectedSize, bool& validUtf8)
{
    std::shared_ptr<TextBuffer> buffer = TextBuffer::allocate(static_cast<std::size_t>(expectedSize));
    PiecewiseUtf8Check check;
    std::size_t filled = 0;
    while (filled < buffer->size()) {
        std::size_t ask = std::min(readPiece, buffer->size() - filled);
        FileResult<std::size_t> got = platform::readSome(file, buffer->data() + filled, ask);
        if (!got)
            return FileResult<Text>::failure(got.error());
        if (got.value() == 0)
            break;
        filled += got.value();
        check.advance(buffer->data(), filled, false);
    }
    buffer->truncate(filled);
    std::string tail;
    char chunk[65536];
    for (;;) {
        FileResult<std::size_t> got = platform::readSome(file, chunk, sizeof chunk);
        if (!got)
            return FileResult<Text>::failure(got.error());
        if (got.value() == 0)
            break;
        tail.append(chunk, got.value());
    }
    if (tail.empty()) {
        check.advance(buffer->data(), filled, true);
        validUtf8 = check.valid();
        return Text(std::move(buffer));
    }
    std::shared_ptr<TextBuffer> grown = TextBuffer::allocate(filled + tail.size());
    std::copy_n(buffer->data(), filled, grown->data());
    std::copy_n(tail.data(), tail.size(), grown->data() + filled);
    validUtf8 = isValidUtf8(grown->view());
    return Text(std::move(grown));
}

} // namespace

std::optional<std::string> formatStamp(std::uint64_t size, std::int64_t seconds, std::uint32_t nanos)
{
    if (seconds < 0)
        return std::nullopt;
    return std::to_string(size) + ":" + std::to_string(seconds) + ":" + std::to_string(nanos);
}

FileResult<StatInfo> statDoc(std::string_view path)
{
    FileResult<fs::path> resolved = resolveForReading(path);
    if (!resolved)
        return FileResult<StatInfo>::failure(resolved.error());
    FileResult<platform::FileMetadata> meta = platform::metadataOf(resolved.value());
    if (!meta)
        return FileResult<StatInfo>::failure(meta.error());
    return StatInfo{meta.value().size, stampOf(meta.value())};
}

FileResult<ReadInfo> readDoc(std::string_view path)
{
    FileResult<fs::path> resolved = resolveForReading(path);
    if (!resolved)
        return FileResult<ReadInfo>::failure(resolved.error());
    FileResult<NativeFile> file = platform::openForRead(resolved.value());
    if (!file)
        return FileResult<ReadInfo>::failure(file.error());
    FileResult<platform::FileMetadata> before = platform::metadataOf(file.value());
    if (!before)
        return FileResult<ReadInfo>::failure(before.error());
    bool validUtf8 = false;
    FileResult<Text> text = readWhole(file.value(), before.value().size, validUtf8);
    if (!text)
        return FileResult<ReadInfo>::failure(text.error());
    // The stamp of the version just read: taken after the read, from the same open file.
    FileResult<platform::FileMetadata> after = platform::metadataOf(file.value());
    std::optional<std::string> stamp = after ? stampOf(after.value()) : std::nullopt;
    if (!validUtf8)
        return fail<ReadInfo>(msgNotUtf8);
    return ReadInfo{std::move(text.value()), std::move(stamp)};
}

FileResult<WriteInfo> writeDoc(std::string_view path, std::string_view text,
                               const std::optional<std::string>& expectedStamp)
{
    FileResult<fs::path> resolved = resolveForWriting(path);
    if (!resolved)
        return FileResult<WriteInfo>::failure(resolved.error());
    const fs::path& target = resolved.value();
    if (expectedStamp) {
        std::optional<std::string> current = currentStamp(target);
        if (!current || *current != *expectedStamp)
            return WriteInfo{false, std::nullopt};
    }
    NativeFile file;
    FileResult<fs::path> temporary = createTemporary(target, file);
    if (!temporary)
        return FileResult<WriteInfo>::failure(temporary.error());
    if (FileResult<Nothing> written = writeAll(file, text); !written) {
        file = NativeFile();
        platform::removeFile(temporary.value());
        return FileResult<WriteInfo>::failure(written.error());
    }
    // A replaced file keeps its permissions rather than taking the temporary file's.
    platform::copyPermissions(target, file);
    if (FileResult<Nothing> flushed = platform::flushToDisk(file); !flushed)
        return FileResult<WriteInfo>::failure(flushed.error());
    file = NativeFile();
    if (FileResult<Nothing> renamed = platform::renameReplace(temporary.value(), target); !renamed)
        return FileResult<WriteInfo>::failure(renamed.error());
    std::optional<std::string> stamp = currentStamp(target);
    if (!stamp)
        return fail<WriteInfo>(msgStatAfterCommit);
    return WriteInfo{true, std::move(stamp)};
}

FileResult<Nothing> writeExportBytes(std::string_view path, std::string_view dataB64)
{
    std::string bytes;
    if (std::optional<std::string> message = base64::decode(dataB64, bytes))
        return FileResult<Nothing>::failure(*message);
    FileResult<fs::path> resolved = resolveForWriting(path);
    if (!resolved)
        return FileResult<Nothing>::failure(resolved.error());
    FileResult<NativeFile> file = platform::openTruncate(resolved.value());
    if (!file)
        return FileResult<Nothing>::failure(file.error());
    return writeAll(file.value(), bytes);
}

namespace platform {
std::string errorText(const std::error_code& error)
{
    return osErrorText(error.value());
}
} // namespace platform

} // namespace zendrel::files
