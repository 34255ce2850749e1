// Windows implementation of the file commands' operating-system calls.
#ifdef _WIN32

#include "host/file_platform.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <system_error>

namespace zendrel::files::platform {

namespace {

HANDLE winHandle(const NativeFile& file) { return reinterpret_cast<HANDLE>(file.handle()); }

template <class T>
FileResult<T> lastError()
{
    return FileResult<T>::failure(osErrorText(static_cast<int>(::GetLastError())));
}

// FILETIME counts 100 ns ticks since 1601-01-01 UTC.
FileMetadata fromFileTime(std::uint64_t size, FILETIME time)
{
    constexpr std::int64_t ticksPerSecond = 10000000;
    constexpr std::int64_t epochDifference = 11644473600; // seconds from 1601 to 1970
    std::int64_t ticks = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32)
                                                   | time.dwLowDateTime);
    std::int64_t seconds = ticks / ticksPerSecond;
    FileMetadata meta;
    meta.size = size;
    meta.seconds = seconds - epochDifference;
    meta.nanos = static_cast<std::uint32_t>((ticks % ticksPerSecond) * 100);
    return meta;
}

FileResult<NativeFile> openWith(const std::filesystem::path& path, DWORD access, DWORD disposition)
{
    HANDLE handle = ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError<NativeFile>();
    return NativeFile(reinterpret_cast<std::intptr_t>(handle));
}

} // namespace

NativeFile& NativeFile::operator=(NativeFile&& other) noexcept
{
    if (this != &other) {
        NativeFile old(release());
        m_handle = other.release();
    }
    return *this;
}

NativeFile::~NativeFile()
{
    if (valid())
        ::CloseHandle(winHandle(*this));
}

std::intptr_t NativeFile::release()
{
    std::intptr_t handle = m_handle;
    m_handle = invalidHandle;
    return handle;
}

std::string osErrorText(int code)
{
    std::string text = std::system_category().message(code);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    return text + " (os error " + std::to_string(code) + ")";
}

std::filesystem::path pathFromUtf8(std::string_view path)
{
    int length = ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), length);
    return std::filesystem::path(wide);
}

FileResult<FileMetadata> metadataOf(const std::filesystem::path& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return lastError<FileMetadata>();
    std::uint64_t size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return fromFileTime(size, data.ftLastWriteTime);
}

FileResult<FileMetadata> metadataOf(const NativeFile& file)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(winHandle(file), &info))
        return lastError<FileMetadata>();
    std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return fromFileTime(size, info.ftLastWriteTime);
}

FileResult<NativeFile> openForRead(const std::filesystem::path& path)
{
    return openWith(path, GENERIC_READ, OPEN_EXISTING);
}

FileResult<NativeFile> openTruncate(const std::filesystem::path& path)
{
    return openWith(path, GENERIC_WRITE, CREATE_ALWAYS);
}

CreateOutcome createExclusive(const std::filesystem::path& path, NativeFile& file, std::string& error)
{
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        file = NativeFile(reinterpret_cast<std::intptr_t>(handle));
        return CreateOutcome::Created;
    }
    DWORD code = ::GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
        return CreateOutcome::Exists;
    error = osErrorText(static_cast<int>(code));
    return CreateOutcome::Failed;
}

FileResult<std::size_t> readSome(const NativeFile& file, char* data, std::size_t size)
{
    DWORD got = 0;
    DWORD ask = static_cast<DWORD>(size > 0x40000000 ? 0x40000000 : size);
    if (!::ReadFile(winHandle(file), data, ask, &got, nullptr))
        return lastError<std::size_t>();
    return static_cast<std::size_t>(got);
}

FileResult<std::size_t> writeSome(const NativeFile& file, const char* data, std::size_t size)
{
    DWORD put = 0;
    DWORD ask = static_cast<DWORD>(size > 0x40000000 ? 0x40000000 : size);
    if (!::WriteFile(winHandle(file), data, ask, &put, nullptr))
        return lastError<std::size_t>();
    return static_cast<std::size_t>(put);
}

FileResult<Nothing> flushToDisk(const NativeFile& file)
{
    if (!::FlushFileBuffers(winHandle(file)))
        return lastError<Nothing>();
    return Nothing{};
}

void copyPermissions(const std::filesystem::path&, const NativeFile&)
{
    // New files inherit the directory's ACL, which is what a replaced file had too.
}

FileResult<Nothing> renameReplace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (!::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return lastError<Nothing>();
    return Nothing{};
}

void removeFile(const std::filesystem::path& path)
{
    ::DeleteFileW(path.c_str());
}

} // namespace zendrel::files::platform

#endif
