#pragma once
// The few operating-system calls the file commands need, one small function each, with a
// POSIX and a Windows implementation. Failures are "{description} (os error {code})" texts.

#include "host/document_files.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zendrel::files::platform {

// Which file a path named: device and inode, or volume serial number and file index.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct FileMetadata {
    std::uint64_t size = 0;
    std::int64_t seconds = 0;  // last-write time since 1970-01-01 UTC, negative before
    std::uint32_t nanos = 0;   // 0..999999999
    std::int64_t changeSeconds = 0; // last metadata or content change (ctime), same clock
    std::uint32_t changeNanos = 0;
    FileIdentity identity;
    bool regular = true;     // false for directories, FIFOs, devices, sockets
    bool directory = false;

    // Same file, same size, same write and change times: nothing touched it in between.
    bool sameVersion(const FileMetadata& o) const
    {
        return identity == o.identity && size == o.size && seconds == o.seconds && nanos == o.nanos
            && changeSeconds == o.changeSeconds && changeNanos == o.changeNanos;
    }
};

// An open file handle (a descriptor or a HANDLE), closed on destruction.
class NativeFile {
public:
    NativeFile() = default;
    explicit NativeFile(std::intptr_t handle) : m_handle(handle) {}
    NativeFile(NativeFile&& other) noexcept : m_handle(other.release()) {}
    NativeFile& operator=(NativeFile&& other) noexcept;
    ~NativeFile();

    bool valid() const { return m_handle != invalidHandle; }
    std::intptr_t handle() const { return m_handle; }
    std::intptr_t release();
    static constexpr std::intptr_t invalidHandle = -1;

private:
    std::intptr_t m_handle = invalidHandle;
};

enum class CreateOutcome { Created, Exists, Failed };

std::string osErrorText(int code);
std::string errorText(const std::error_code& error);
// The platform's own text for a refused write ("Permission denied (os error 13)").
std::string permissionDeniedText();

std::filesystem::path pathFromUtf8(std::string_view path);
// The inverse: a path's text as the file system holds it (WTF-8 on Windows, so a name with a
// lone surrogate is still written out rather than refused).
std::string pathToUtf8(const std::filesystem::path& path);
// The longest file name the folder takes, in the units of the platform's path strings.
std::size_t maxNameLength(const std::filesystem::path& folder);

// Whether `path` names one place whatever the current folder and drive: "/..." on POSIX; on
// Windows "X:\...", "\\server\share\..." and the "\\?\" and "\\.\" forms of either.
bool isAbsolute(const std::filesystem::path& path);
// The absolute `path` split into its root ("/", "C:\", "\\server\share\", "\\?\C:\") and the rest.
struct RootAndRest {
    std::filesystem::path root;
    std::filesystem::path rest;
};
RootAndRest splitRoot(const std::filesystem::path& path);
// The absolute `path` of an existing file or folder with every link resolved, in the form it
// was given in (with or without the "\\?\" prefix on Windows).
FileResult<std::filesystem::path> canonical(const std::filesystem::path& path);
bool isDirectory(const std::filesystem::path& path);

FileResult<FileMetadata> metadataOf(const std::filesystem::path& path);
FileResult<FileMetadata> metadataOf(const NativeFile& file);

// Opens a regular file for reading without ever blocking (a FIFO would wait for a writer);
// anything else fails: a directory with the platform's error, others with msgNotRegular.
FileResult<NativeFile> openRegularForRead(const std::filesystem::path& path);
// Opens (creating it) a regular file for writing from its start, truncated; as above for
// anything that is not a regular file.
FileResult<NativeFile> openRegularForExport(const std::filesystem::path& path);
// Creates `path` only if nothing of that name exists; `error` is set on Failed. `privately`:
// readable and writable by its owner alone until permissions are given; otherwise with the
// permissions a new file gets in that folder.
CreateOutcome createExclusive(const std::filesystem::path& path, bool privately, NativeFile& file,
                              std::string& error);

// Up to `size` bytes; 0 at the end of the file. Interrupted calls are retried.
FileResult<std::size_t> readSome(const NativeFile& file, char* data, std::size_t size);
// Up to `size` bytes accepted; interrupted calls are retried.
FileResult<std::size_t> writeSome(const NativeFile& file, const char* data, std::size_t size);
// Writes all `size` bytes at `offset` without moving the position later writes continue from.
FileResult<Nothing> writeAt(const NativeFile& file, std::uint64_t offset, const char* data, std::size_t size);
FileResult<Nothing> flushToDisk(const NativeFile& file);
// Closes the file and reports what closing it said (a late write error, for one).
FileResult<Nothing> closeFile(NativeFile& file);

// False when the user may not write to the existing file `path`, or nobody may (no write
// permission at all, or the read-only attribute).
bool mayWrite(const std::filesystem::path& path);
// Gives the new `file` the owner, group and permissions of the existing `like`; answers the
// permission bits given. Where the owner cannot be kept, the set-user-ID bit is dropped (and
// set-group-ID where the group cannot).
FileResult<std::uint32_t> copyOwnerAndPermissions(const std::filesystem::path& like, const NativeFile& file);
// Gives `file` the set-ID bits of `permissions` again: writing clears them.
FileResult<Nothing> restoreSetIdBits(const NativeFile& file, std::uint32_t permissions);
// Takes an exclusive advisory lock on the existing `path`, waiting a while for another save
// to finish; an invalid file (and no lock) when the file is missing or cannot be opened.
FileResult<NativeFile> lockExisting(const std::filesystem::path& path);
// Renames `from` over `to`. `replaceReadOnly`: a read-only `to` is replaced too and the new
// file stays read-only.
FileResult<Nothing> renameReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                                  bool replaceReadOnly);
// Makes a rename in `folder` survive a power loss.
FileResult<Nothing> syncFolder(const std::filesystem::path& folder);
void removeFile(const std::filesystem::path& path);

// The temporary files of saves in progress, removed if the process is interrupted once
// removeTemporaryFilesOnInterrupt() was called. Returns a slot, or -1 when none is free.
int trackTemporary(const std::filesystem::path& path);
void untrackTemporary(int slot);
void installInterruptCleanup();

} // namespace zendrel::files::platform
