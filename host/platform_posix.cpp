// POSIX implementation of the file commands' operating-system calls.
#ifndef _WIN32

#include "host/file_platform.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zendrel::files::platform {

namespace {

int fd(const NativeFile& file) { return static_cast<int>(file.handle()); }

template <class T>
FileResult<T> lastError()
{
    return FileResult<T>::failure(osErrorText(errno));
}

FileMetadata fromStat(const struct stat& info)
{
    FileMetadata meta;
    meta.size = static_cast<std::uint64_t>(info.st_size);
    meta.seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    meta.nanos = static_cast<std::uint32_t>(info.st_mtim.tv_nsec);
    return meta;
}

FileResult<NativeFile> openWith(const std::filesystem::path& path, int flags)
{
    int handle;
    do {
        handle = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0)
        return lastError<NativeFile>();
    return NativeFile(handle);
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
        ::close(static_cast<int>(m_handle));
}

std::intptr_t NativeFile::release()
{
    std::intptr_t handle = m_handle;
    m_handle = invalidHandle;
    return handle;
}

std::string osErrorText(int code)
{
    return std::system_category().message(code) + " (os error " + std::to_string(code) + ")";
}

std::filesystem::path pathFromUtf8(std::string_view path)
{
    return std::filesystem::path(std::string(path));
}

FileResult<FileMetadata> metadataOf(const std::filesystem::path& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return lastError<FileMetadata>();
    return fromStat(info);
}

FileResult<FileMetadata> metadataOf(const NativeFile& file)
{
    struct stat info;
    if (::fstat(fd(file), &info) != 0)
        return lastError<FileMetadata>();
    return fromStat(info);
}

FileResult<NativeFile> openForRead(const std::filesystem::path& path)
{
    return openWith(path, O_RDONLY);
}

FileResult<NativeFile> openTruncate(const std::filesystem::path& path)
{
    return openWith(path, O_WRONLY | O_CREAT | O_TRUNC);
}

CreateOutcome createExclusive(const std::filesystem::path& path, NativeFile& file, std::string& error)
{
    int handle;
    do {
        handle = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (handle < 0 && errno == EINTR);
    if (handle >= 0) {
        file = NativeFile(handle);
        return CreateOutcome::Created;
    }
    int code = errno;
    if (code == EEXIST)
        return CreateOutcome::Exists;
    error = osErrorText(code);
    return CreateOutcome::Failed;
}

FileResult<std::size_t> readSome(const NativeFile& file, char* data, std::size_t size)
{
    // Linux moves at most about 2 GiB per call; larger reads simply come back short.
    for (;;) {
        ssize_t got = ::read(fd(file), data, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            return lastError<std::size_t>();
    }
}

FileResult<std::size_t> writeSome(const NativeFile& file, const char* data, std::size_t size)
{
    for (;;) {
        ssize_t put = ::write(fd(file), data, size);
        if (put >= 0)
            return static_cast<std::size_t>(put);
        if (errno != EINTR)
            return lastError<std::size_t>();
    }
}

FileResult<Nothing> flushToDisk(const NativeFile& file)
{
    if (::fsync(fd(file)) != 0)
        return lastError<Nothing>();
    return Nothing{};
}

void copyPermissions(const std::filesystem::path& like, const NativeFile& file)
{
    struct stat info;
    if (::stat(like.c_str(), &info) == 0)
        (void)::fchmod(fd(file), info.st_mode & 07777);
}

FileResult<Nothing> renameReplace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        return lastError<Nothing>();
    return Nothing{};
}

void removeFile(const std::filesystem::path& path)
{
    (void)::unlink(path.c_str());
}

} // namespace zendrel::files::platform

#endif
