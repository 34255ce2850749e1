// POSIX implementation of the file commands' operating-system calls.
#ifndef _WIN32

#include "host/file_platform.h"
#include "host/temporary_slots.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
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
    meta.changeSeconds = static_cast<std::int64_t>(info.st_ctim.tv_sec);
    meta.changeNanos = static_cast<std::uint32_t>(info.st_ctim.tv_nsec);
    meta.identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    meta.regular = S_ISREG(info.st_mode);
    meta.directory = S_ISDIR(info.st_mode);
    return meta;
}

int openRetrying(const char* path, int flags, mode_t mode)
{
    int handle;
    do {
        handle = ::open(path, flags | O_CLOEXEC, mode);
    } while (handle < 0 && errno == EINTR);
    return handle;
}

// Opens without blocking (opening a FIFO waits for its other end), then insists on a regular
// file before anything is read or written.
FileResult<NativeFile> openRegular(const std::filesystem::path& path, int flags)
{
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return FileResult<NativeFile>::failure(std::string(msgNotRegular)); // a FIFO without reader refuses writers
    int handle = openRetrying(path.c_str(), flags | O_NONBLOCK | O_NOCTTY, 0666);
    if (handle < 0)
        return lastError<NativeFile>();
    NativeFile file(handle);
    if (::fstat(handle, &info) != 0)
        return lastError<NativeFile>();
    if (S_ISDIR(info.st_mode))
        return FileResult<NativeFile>::failure(osErrorText(EISDIR));
    if (!S_ISREG(info.st_mode))
        return FileResult<NativeFile>::failure(std::string(msgNotRegular));
    if (::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0)
        return lastError<NativeFile>();
    return file;
}

// Saves in progress, for the interrupt handler.
TemporarySlots<char, PATH_MAX> g_temporaries;

extern "C" void removeTemporariesAndResignal(int signal)
{
    g_temporaries.removeAll([](const char* path) { ::unlink(path); });
    ::signal(signal, SIG_DFL);
    ::raise(signal);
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

std::string permissionDeniedText()
{
    return osErrorText(EACCES);
}

std::filesystem::path pathFromUtf8(std::string_view path)
{
    return std::filesystem::path(std::string(path));
}

std::string pathToUtf8(const std::filesystem::path& path)
{
    return path.native();
}

std::size_t maxNameLength(const std::filesystem::path& folder)
{
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit > 0 ? static_cast<std::size_t>(limit) : 255;
}

bool isAbsolute(const std::filesystem::path& path)
{
    return path.is_absolute();
}

RootAndRest splitRoot(const std::filesystem::path& path)
{
    return {path.root_path(), path.relative_path()};
}

FileResult<std::filesystem::path> canonical(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::canonical(path, error);
    if (error)
        return FileResult<std::filesystem::path>::failure(errorText(error));
    return resolved;
}

bool isDirectory(const std::filesystem::path& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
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

FileResult<NativeFile> openRegularForRead(const std::filesystem::path& path)
{
    return openRegular(path, O_RDONLY);
}

FileResult<NativeFile> openRegularForExport(const std::filesystem::path& path)
{
    FileResult<NativeFile> file = openRegular(path, O_WRONLY | O_CREAT);
    if (file && ::ftruncate(fd(file.value()), 0) != 0)
        return lastError<NativeFile>();
    return file;
}

CreateOutcome createExclusive(const std::filesystem::path& path, bool privately, NativeFile& file, std::string& error)
{
    int handle = openRetrying(path.c_str(), O_RDWR | O_CREAT | O_EXCL, privately ? 0600 : 0666);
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

FileResult<Nothing> writeAt(const NativeFile& file, std::uint64_t offset, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t put = ::pwrite(fd(file), data, size, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return lastError<Nothing>();
        if (put == 0)
            return FileResult<Nothing>::failure(std::string(msgWriteZero));
        data += put, size -= std::size_t(put), offset += std::uint64_t(put);
    }
    return Nothing{};
}

FileResult<Nothing> flushToDisk(const NativeFile& file)
{
    if (::fsync(fd(file)) != 0)
        return lastError<Nothing>();
    return Nothing{};
}

FileResult<Nothing> closeFile(NativeFile& file)
{
    if (!file.valid())
        return Nothing{};
    // Never retried: after close fails the descriptor is gone either way.
    if (::close(static_cast<int>(file.release())) != 0 && errno != EINTR)
        return lastError<Nothing>();
    return Nothing{};
}

bool mayWrite(const std::filesystem::path& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return true; // gone: nothing to protect
    if ((info.st_mode & 0222) == 0)
        return false; // nobody may write it, root included
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

FileResult<std::uint32_t> copyOwnerAndPermissions(const std::filesystem::path& like, const NativeFile& file)
{
    struct stat target;
    if (::stat(like.c_str(), &target) != 0)
        return lastError<std::uint32_t>();
    mode_t mode = target.st_mode & 07777;
    // Owner first: changing it clears the set-ID bits, which the mode below then restores.
    if (::fchown(fd(file), target.st_uid, target.st_gid) != 0) {
        // Someone else's file becomes ours: its set-user-ID bit would now run as us. Keep the
        // group where we may, and its set-group-ID bit only then.
        mode &= ~mode_t(S_ISUID);
        if (::fchown(fd(file), static_cast<uid_t>(-1), target.st_gid) != 0)
            mode &= ~mode_t(S_ISGID);
    }
    if (::fchmod(fd(file), mode) != 0) {
        int code = errno;
        struct stat given;
        // File systems without permissions refuse any change but accept the mode they have.
        if (::fstat(fd(file), &given) != 0 || (given.st_mode & 07777) != mode)
            return FileResult<std::uint32_t>::failure(osErrorText(code));
    }
    return static_cast<std::uint32_t>(mode);
}

FileResult<Nothing> restoreSetIdBits(const NativeFile& file, std::uint32_t permissions)
{
    // The kernel clears set-ID bits when someone without CAP_FSETID writes to the file.
    if ((permissions & (S_ISUID | S_ISGID)) && ::fchmod(fd(file), static_cast<mode_t>(permissions)) != 0)
        return lastError<Nothing>();
    return Nothing{};
}

FileResult<NativeFile> lockExisting(const std::filesystem::path& path)
{
    int handle = openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
    if (handle < 0)
        return NativeFile(); // missing, or not ours to open: the checks alone must do
    NativeFile file(handle);
    // Other saves hold the lock only from their last check through their rename; a lock
    // held much longer belongs to another program.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK)
            return NativeFile(); // a file system without locks
        if (std::chrono::steady_clock::now() > deadline)
            return FileResult<NativeFile>::failure(std::string(msgLocked));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return file;
}

FileResult<Nothing> renameReplace(const std::filesystem::path& from, const std::filesystem::path& to, bool)
{
    // A read-only target needs nothing special here: rename asks only the folder.
    if (::rename(from.c_str(), to.c_str()) != 0)
        return lastError<Nothing>();
    return Nothing{};
}

FileResult<Nothing> syncFolder(const std::filesystem::path& folder)
{
    int handle = openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY, 0);
    if (handle < 0)
        return lastError<Nothing>();
    NativeFile directory(handle);
    if (::fsync(handle) != 0 && errno != EINVAL) // EINVAL: this file system syncs no folders
        return lastError<Nothing>();
    return closeFile(directory);
}

void removeFile(const std::filesystem::path& path)
{
    (void)::unlink(path.c_str());
}

int trackTemporary(const std::filesystem::path& path)
{
    return g_temporaries.track(path.native());
}

void untrackTemporary(int slot)
{
    g_temporaries.untrack(slot);
}

void installInterruptCleanup()
{
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndResignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // A signal the caller chose to ignore (nohup, a background job) stays ignored.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            ::sigaction(signal, &action, nullptr);
    }
}

} // namespace zendrel::files::platform

#endif
