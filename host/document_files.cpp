#include "host/document_files.h"

#include "core/utf8_validate.h"
#include "host/base64.h"
#include "host/file_platform.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <new>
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
    if (!platform::isAbsolute(out))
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
    return platform::canonical(checked);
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

FileResult<fs::path> resolveForWriting(std::string_view path)
{
    fs::path checked;
    if (auto message = checkPath(path, checked))
        return fail<fs::path>(*message);
    platform::RootAndRest split = platform::splitRoot(checked);
    std::vector<fs::path> parts = meaningfulComponents(split.rest);
    if (parts.empty())
        return fail<fs::path>(msgNoParent);
    if (parts.back() == "..")
        return fail<fs::path>(msgNoFileName);
    fs::path parent = split.root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        parent /= parts[i];
    FileResult<fs::path> canonicalParent = platform::canonical(parent);
    if (!canonicalParent)
        return canonicalParent;
    if (!platform::isDirectory(canonicalParent.value()))
        return fail<fs::path>(msgParentNotDirectory);
    fs::path target = canonicalParent.value() / parts.back();
    // Saving through a link must reach the file it names (the one read_doc read), not
    // replace the link with a copy.
    std::error_code error;
    if (fs::is_symlink(target, error)) {
        FileResult<fs::path> linked = platform::canonical(target);
        if (linked)
            return linked;
    }
    return target;
}

std::optional<std::string> stampOf(const platform::FileMetadata& meta)
{
    return formatStamp(meta.size, meta.seconds, meta.nanos);
}

// The identity of each version whose stamp the file commands handed out, so that a save can
// tell the file it read from another one put in its place with the same size and time. The
// stamp text stays what it is; the identity never leaves this process.
class HandedOutIdentities {
public:
    void remember(const fs::path& file, const std::string& stamp, platform::FileIdentity identity)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto [at, added] = m_identities.insert_or_assign(Key{file, stamp}, identity);
        if (!added)
            return;
        m_order.push_back(at->first);
        if (m_order.size() > kKept) {
            m_identities.erase(m_order.front());
            m_order.pop_front();
        }
    }
    std::optional<platform::FileIdentity> find(const fs::path& file, const std::string& stamp) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto at = m_identities.find(Key{file, stamp});
        return at == m_identities.end() ? std::nullopt : std::optional(at->second);
    }

private:
    using Key = std::pair<fs::path, std::string>;
    static constexpr std::size_t kKept = 4096; // far more versions than a session keeps open
    mutable std::mutex m_mutex;
    std::map<Key, platform::FileIdentity> m_identities;
    std::deque<Key> m_order;
};

HandedOutIdentities& handedOut()
{
    static HandedOutIdentities identities;
    return identities;
}

std::optional<std::string> handOutStamp(const fs::path& file, const platform::FileMetadata& meta)
{
    std::optional<std::string> stamp = stampOf(meta);
    if (stamp)
        handedOut().remember(file, *stamp, meta.identity);
    return stamp;
}

// True when `file` still is the version `expected` was handed out for: same stamp text and,
// where this process handed the stamp out, the same file. A missing file never is.
bool isExpectedVersion(const fs::path& file, const FileResult<platform::FileMetadata>& current,
                       const std::string& expected)
{
    if (!current || stampOf(current.value()) != expected)
        return false;
    std::optional<platform::FileIdentity> identity = handedOut().find(file, expected);
    return !identity || *identity == current.value().identity;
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

// `name` cut to at most `units` code units of the platform's path strings, never inside a
// character (a UTF-8 sequence, or a UTF-16 surrogate pair).
template <class CharT>
std::basic_string<CharT> cutName(std::basic_string<CharT> name, std::size_t units)
{
    if (name.size() <= units)
        return name;
    std::size_t cut = units;
    if constexpr (sizeof(CharT) == 1) {
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
    } else {
        if (cut > 0 && name[cut] >= 0xDC00 && name[cut] <= 0xDFFF)
            --cut;
    }
    name.resize(cut);
    return name;
}

// ".{name}.{suffix}" beside `target`; the name is shortened when the whole would be longer than
// the folder allows, so a file whose own name is near the limit can still be saved.
fs::path temporaryPath(const fs::path& target, std::size_t maxName)
{
    std::string suffix(1, '.');
    suffix += randomSuffix();
    const std::size_t room = maxName > suffix.size() + 1 ? maxName - suffix.size() - 1 : 1;
    fs::path name(".");
    name += fs::path(cutName(target.filename().native(), room));
    name += suffix;
    return target.parent_path() / name;
}

// A temporary file being written: removed unless it was committed or kept on purpose, and
// known to the interrupt cleanup while it exists.
class Temporary {
public:
    Temporary(fs::path path, NativeFile file)
        : m_path(std::move(path)), m_file(std::move(file)), m_slot(platform::trackTemporary(m_path))
    {
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary()
    {
        if (!m_done) {
            m_file = NativeFile();
            platform::removeFile(m_path);
        }
        platform::untrackTemporary(m_slot);
    }

    const fs::path& path() const { return m_path; }
    NativeFile& file() { return m_file; }
    // The file stays where it is: it was renamed, or it holds the only copy of the new text.
    void settle() { m_done = true; }

private:
    fs::path m_path;
    NativeFile m_file;
    int m_slot;
    bool m_done = false;
};

// Creates the temporary file beside `target`, drawing a new name on a clash.
FileResult<std::unique_ptr<Temporary>> createTemporary(const fs::path& target, bool privately)
{
    const std::size_t maxName = platform::maxNameLength(target.parent_path());
    for (;;) {
        fs::path candidate = temporaryPath(target, maxName);
        NativeFile file;
        std::string error;
        switch (platform::createExclusive(candidate, privately, file, error)) {
        case platform::CreateOutcome::Created: return std::make_unique<Temporary>(candidate, std::move(file));
        case platform::CreateOutcome::Exists: continue;
        case platform::CreateOutcome::Failed: return FileResult<std::unique_ptr<Temporary>>::failure(error);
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

namespace {

// How often a file that changes while it is read is read, in all.
constexpr int kReadAttempts = 3;

// The text after the last "/" or "\", or the whole path when that is empty: the name the
// user knows the file by.
std::string nameOf(std::string_view path)
{
    std::size_t cut = path.find_last_of("/\\");
    std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
    return std::string(name.empty() ? path : name);
}

FileResult<ReadInfo> readVersion(std::string_view path)
{
    FileResult<fs::path> resolved = resolveForReading(path);
    if (!resolved)
        return FileResult<ReadInfo>::failure(resolved.error());
    const fs::path& source = resolved.value();
    for (int attempt = 1;; ++attempt) {
        FileResult<NativeFile> file = platform::openRegularForRead(source);
        if (!file)
            return FileResult<ReadInfo>::failure(file.error());
        FileResult<platform::FileMetadata> before = platform::metadataOf(file.value());
        if (!before)
            return FileResult<ReadInfo>::failure(before.error());
        bool validUtf8 = false;
        FileResult<Text> text = readWhole(file.value(), before.value().size, validUtf8);
        if (!text)
            return FileResult<ReadInfo>::failure(text.error());
        // A write while reading would be lost by a save stamped with the later version, and a
        // file put in place of this one is the version the user expects to see.
        FileResult<platform::FileMetadata> after = platform::metadataOf(file.value());
        FileResult<platform::FileMetadata> named = platform::metadataOf(source);
        const bool unchanged = after && after.value().sameVersion(before.value());
        const bool current = !named || named.value().identity == before.value().identity;
        if ((unchanged && current) || attempt == kReadAttempts) {
            if (!validUtf8)
                return fail<ReadInfo>(msgNotUtf8);
            // Still changing: the stamp from before the read, which the changed file no longer
            // has, so a save of this text asks before it overwrites.
            std::optional<std::string> stamp = handOutStamp(source, unchanged ? after.value() : before.value());
            return ReadInfo{std::move(text.value()), std::move(stamp)};
        }
    }
}

WriteInfo conflict()
{
    return WriteInfo{};
}

// The text reached the temporary file, which stays: say where it is.
template <class T>
FileResult<T> keptFailure(Temporary& temporary, const std::string& error)
{
    temporary.settle();
    return FileResult<T>::failure(error + "; the new text is kept in " + platform::pathToUtf8(temporary.path()));
}

// True when the locked file (if one could be locked) is the one `target` names now.
bool lockedIsCurrent(const NativeFile& lock, const FileResult<platform::FileMetadata>& current)
{
    if (!lock.valid())
        return true;
    FileResult<platform::FileMetadata> locked = platform::metadataOf(lock);
    return locked && current && locked.value().identity == current.value().identity;
}

// Writes the new content into the temporary file.
using WriteBody = std::function<FileResult<Nothing>(const NativeFile& file)>;

FileResult<WriteInfo> writeVersion(std::string_view path, const WriteBody& body,
                                   const std::optional<std::string>& expectedStamp, bool replaceReadOnly)
{
    FileResult<fs::path> resolved = resolveForWriting(path);
    if (!resolved)
        return FileResult<WriteInfo>::failure(resolved.error());
    const fs::path& target = resolved.value();
    FileResult<platform::FileMetadata> existing = platform::metadataOf(target);
    if (existing && !existing.value().regular && !existing.value().directory)
        return fail<WriteInfo>(msgNotRegular); // never put a file in place of a device or a FIFO
    if (expectedStamp && !isExpectedVersion(target, existing, *expectedStamp))
        return conflict();
    const bool replacing = existing && existing.value().regular;
    // Renaming only needs the folder's permission; the file's own must be asked for.
    if (replacing && !replaceReadOnly && !platform::mayWrite(target))
        return WriteInfo{false, true, std::nullopt, platform::permissionDeniedText()};

    FileResult<std::unique_ptr<Temporary>> created = createTemporary(target, replacing);
    if (!created)
        return FileResult<WriteInfo>::failure(created.error());
    Temporary& temporary = *created.value();
    std::uint32_t permissions = 0;
    if (replacing) {
        FileResult<std::uint32_t> given = platform::copyOwnerAndPermissions(target, temporary.file());
        if (!given)
            return FileResult<WriteInfo>::failure(given.error());
        permissions = given.value();
    }
    if (FileResult<Nothing> written = body(temporary.file()); !written)
        return FileResult<WriteInfo>::failure(written.error());
    if (FileResult<Nothing> kept = platform::restoreSetIdBits(temporary.file(), permissions); !kept)
        return FileResult<WriteInfo>::failure(kept.error());
    if (FileResult<Nothing> flushed = platform::flushToDisk(temporary.file()); !flushed)
        return keptFailure<WriteInfo>(temporary, flushed.error());
    if (FileResult<Nothing> closed = platform::closeFile(temporary.file()); !closed)
        return keptFailure<WriteInfo>(temporary, closed.error());

    // Two saves of one version may both have come this far: each checks again under the lock,
    // held through its rename, so the second sees the first one's file and conflicts.
    FileResult<NativeFile> lock = platform::lockExisting(target);
    if (!lock)
        return FileResult<WriteInfo>::failure(lock.error());
    if (expectedStamp) {
        FileResult<platform::FileMetadata> now = platform::metadataOf(target);
        if (!isExpectedVersion(target, now, *expectedStamp) || !lockedIsCurrent(lock.value(), now))
            return conflict();
    }
    if (FileResult<Nothing> renamed = platform::renameReplace(temporary.path(), target, replaceReadOnly); !renamed)
        return keptFailure<WriteInfo>(temporary, renamed.error());
    temporary.settle();
    lock.value() = NativeFile();
    if (FileResult<Nothing> synced = platform::syncFolder(target.parent_path()); !synced)
        return FileResult<WriteInfo>::failure(synced.error() + "; " + nameOf(path)
                                              + " was saved, but the save may not survive a power loss");
    FileResult<platform::FileMetadata> saved = platform::metadataOf(target);
    std::optional<std::string> stamp = saved ? handOutStamp(target, saved.value()) : std::nullopt;
    if (!stamp)
        return fail<WriteInfo>(msgStatAfterCommit);
    return WriteInfo{true, false, std::move(stamp), {}};
}

} // namespace

FileResult<ReadInfo> readDoc(std::string_view path)
{
    try {
        return readVersion(path);
    } catch (const std::bad_alloc&) {
        return fail<ReadInfo>("Not enough memory to open " + nameOf(path));
    }
}

FileResult<WriteInfo> writeDoc(std::string_view path, std::string_view text,
                               const std::optional<std::string>& expectedStamp, bool replaceReadOnly)
{
    try {
        return writeVersion(path, [text](const NativeFile& file) { return writeAll(file, text); }, expectedStamp,
                            replaceReadOnly);
    } catch (const std::bad_alloc&) {
        return fail<WriteInfo>("Not enough memory to save " + nameOf(path));
    }
}

FileResult<Nothing> writeExportBytes(std::string_view path, std::string_view dataB64)
{
    std::string bytes;
    if (std::optional<std::string> message = base64::decode(dataB64, bytes))
        return FileResult<Nothing>::failure(*message);
    FileResult<fs::path> resolved = resolveForWriting(path);
    if (!resolved)
        return FileResult<Nothing>::failure(resolved.error());
    FileResult<NativeFile> file = platform::openRegularForExport(resolved.value());
    if (!file)
        return FileResult<Nothing>::failure(file.error());
    if (FileResult<Nothing> written = writeAll(file.value(), bytes); !written)
        return written;
    return platform::closeFile(file.value());
}

namespace {

// The temporary file of a streamed export as a sink: appended in order, and rewritable where a
// format fills in sizes after the bytes they count.
class NativeFileSink : public OutputSink {
public:
    explicit NativeFileSink(const NativeFile& file) : m_file(file) {}
    bool write(std::string_view bytes) override { return settle(writeAll(m_file, bytes)); }
    bool canRewrite() const override { return true; }
    bool rewrite(std::uint64_t offset, std::string_view bytes) override
    {
        return settle(platform::writeAt(m_file, offset, bytes.data(), bytes.size()));
    }
    std::string error() const override { return m_error; }

private:
    bool settle(const FileResult<Nothing>& result)
    {
        if (!result && m_error.empty())
            m_error = result.error();
        return bool(result);
    }
    const NativeFile& m_file;
    std::string m_error;
};

} // namespace

FileResult<Nothing> writeExportStream(std::string_view path, const ExportProducer& produce)
{
    const WriteBody body = [&produce](const NativeFile& file) -> FileResult<Nothing> {
        NativeFileSink sink(file);
        std::optional<std::string> failure = produce(sink);
        if (!sink.error().empty())
            return FileResult<Nothing>::failure(sink.error());
        if (failure)
            return FileResult<Nothing>::failure(*failure);
        return Nothing{};
    };
    try {
        FileResult<WriteInfo> written = writeVersion(path, body, std::nullopt, false);
        if (!written)
            return FileResult<Nothing>::failure(written.error());
        if (!written.value().saved)
            return FileResult<Nothing>::failure(written.value().refusal);
        return Nothing{};
    } catch (const std::bad_alloc&) {
        return fail<Nothing>("Not enough memory to export " + nameOf(path));
    }
}

void removeTemporaryFilesOnInterrupt()
{
    platform::installInterruptCleanup();
}

namespace platform {
std::string errorText(const std::error_code& error)
{
    return osErrorText(error.value());
}
} // namespace platform

} // namespace zendrel::files
