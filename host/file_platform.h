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

struct FileMetadata {
    std::uint64_t size = 0;
    std::int64_t seconds = 0;  // last-write time since 1970-01-01 UTC, negative before
    std::uint32_t nanos = 0;   // 0..999999999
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

std::filesystem::path pathFromUtf8(std::string_view path);

FileResult<FileMetadata> metadataOf(const std::filesystem::path& path);
FileResult<FileMetadata> metadataOf(const NativeFile& file);

FileResult<NativeFile> openForRead(const std::filesystem::path& path);
FileResult<NativeFile> openTruncate(const std::filesystem::path& path);
// Creates `path` only if nothing of that name exists; `error` is set on Failed.
CreateOutcome createExclusive(const std::filesystem::path& path, NativeFile& file, std::string& error);

// Up to `size` bytes; 0 at the end of the file. Interrupted calls are retried.
FileResult<std::size_t> readSome(const NativeFile& file, char* data, std::size_t size);
// Up to `size` bytes accepted; interrupted calls are retried.
FileResult<std::size_t> writeSome(const NativeFile& file, const char* data, std::size_t size);
FileResult<Nothing> flushToDisk(const NativeFile& file);
// Gives `file` the permission bits of the existing `like`; nothing when `like` is missing.
void copyPermissions(const std::filesystem::path& like, const NativeFile& file);
FileResult<Nothing> renameReplace(const std::filesystem::path& from, const std::filesystem::path& to);
void removeFile(const std::filesystem::path& path);

} // namespace zendrel::files::platform
