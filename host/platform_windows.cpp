// Windows implementation of the file commands' operating-system calls.
#ifdef _WIN32

#include "host/file_platform.h"
#include "host/temporary_slots.h"

#include "core/wtf8.h"

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601 // Windows 7: GetFileInformationByHandleEx, FILE_BASIC_INFO
#endif
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <string_view>
#include <system_error>
#include <thread>

namespace zendrel::files::platform {

namespace {

HANDLE winHandle(const NativeFile& file) { return reinterpret_cast<HANDLE>(file.handle()); }

template <class T>
FileResult<T> lastError()
{
    return FileResult<T>::failure(osErrorText(static_cast<int>(::GetLastError())));
}

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// FILETIME and LARGE_INTEGER times count 100 ns ticks since 1601-01-01 UTC.
void splitTicks(std::int64_t ticks, std::int64_t& seconds, std::uint32_t& nanos)
{
    constexpr std::int64_t ticksPerSecond = 10000000;
    constexpr std::int64_t epochDifference = 11644473600; // seconds from 1601 to 1970
    seconds = ticks / ticksPerSecond - epochDifference;
    nanos = static_cast<std::uint32_t>((ticks % ticksPerSecond) * 100);
}

std::int64_t ticksOf(FILETIME time)
{
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FileResult<FileMetadata> metadataOfHandle(HANDLE handle)
{
    // A device or a pipe has no file information to give: it is simply not a regular file.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        FileMetadata meta;
        meta.regular = false;
        return meta;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info))
        return lastError<FileMetadata>();
    FileMetadata meta;
    meta.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    splitTicks(ticksOf(info.ftLastWriteTime), meta.seconds, meta.nanos);
    FILE_BASIC_INFO basic;
    if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        splitTicks(basic.ChangeTime.QuadPart, meta.changeSeconds, meta.changeNanos);
    meta.identity = FileIdentity{info.dwVolumeSerialNumber,
                                 (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    meta.directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    meta.regular = !meta.directory && ::GetFileType(handle) == FILE_TYPE_DISK;
    return meta;
}

// Opens, then insists on a file on disk (not a pipe, a console or a device) before anything is
// read or written.
FileResult<NativeFile> openRegular(const std::filesystem::path& path, DWORD access, DWORD disposition)
{
    HANDLE handle = ::CreateFileW(path.c_str(), access, shareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError<NativeFile>();
    NativeFile file(reinterpret_cast<std::intptr_t>(handle));
    FileResult<FileMetadata> meta = metadataOfHandle(handle);
    if (!meta || !meta.value().regular)
        return FileResult<NativeFile>::failure(std::string(msgNotRegular));
    return file;
}

// Owner-only access for a temporary file until it is given the target's permissions.
struct PrivateSecurity {
    PrivateSecurity()
    {
        if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1,
                                                                     &descriptor, nullptr)) {
            attributes.nLength = sizeof attributes;
            attributes.lpSecurityDescriptor = descriptor;
            attributes.bInheritHandle = FALSE;
        }
    }
    ~PrivateSecurity() { ::LocalFree(descriptor); }
    SECURITY_ATTRIBUTES* get() { return descriptor ? &attributes : nullptr; }

    PSECURITY_DESCRIPTOR descriptor = nullptr;
    SECURITY_ATTRIBUTES attributes{};
};

// The console control handler runs on a thread of its own while the save goes on.
TemporarySlots<wchar_t, 1040> g_temporaries;

BOOL WINAPI removeTemporariesOnControl(DWORD)
{
    // Each is removed once the save's handle closes with the process.
    g_temporaries.removeAll([](const wchar_t* path) { ::DeleteFileW(path); });
    return FALSE; // let the default handler end the process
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

std::string permissionDeniedText()
{
    return osErrorText(ERROR_ACCESS_DENIED);
}

// WTF-8, so a name holding a lone surrogate (which Windows allows) is reached too.
std::filesystem::path pathFromUtf8(std::string_view path)
{
    std::u16string units = wtf8::toUtf16(path);
    return std::filesystem::path(std::wstring(units.begin(), units.end()));
}

std::string pathToUtf8(const std::filesystem::path& path)
{
    const std::wstring& wide = path.native();
    return wtf8::fromUtf16(std::u16string(wide.begin(), wide.end()));
}

std::size_t maxNameLength(const std::filesystem::path& folder)
{
    DWORD longest = 0;
    std::wstring root = splitRoot(folder).root.native();
    if (!root.empty() && ::GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, &longest, nullptr, nullptr, 0)
        && longest > 0)
        return longest;
    return 255;
}

namespace {

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool isDriveRoot(std::wstring_view text)
{
    return text.size() >= 3 && ((text[0] >= L'A' && text[0] <= L'Z') || (text[0] >= L'a' && text[0] <= L'z'))
        && text[1] == L':' && isSeparator(text[2]);
}

// The length of the next name of `text` from `start`, up to a separator or the end.
std::size_t nameLength(std::wstring_view text, std::size_t start)
{
    std::size_t end = start;
    while (end < text.size() && !isSeparator(text[end]))
        ++end;
    return end - start;
}

// The length of the root of `text`, its separator included, or 0 when it has no absolute one.
// (std::filesystem of mingw-w64 reads "\\server\share" and "\\?\C:" as rooted on the current
// drive, so the rule is Windows' own here.)
std::size_t rootLength(std::wstring_view text)
{
    if (isDriveRoot(text))
        return 3;
    if (text.size() < 2 || !isSeparator(text[0]) || !isSeparator(text[1]))
        return 0; // relative, drive-relative ("C:x") or rooted on the current drive ("\x")
    std::size_t at = 2;
    // "\\?\" and "\\.\" hand the rest to the system as it is: a drive or "UNC\server\share".
    if (text.size() >= 4 && (text[2] == L'?' || text[2] == L'.') && isSeparator(text[3])) {
        at = 4;
        std::wstring_view rest = text.substr(at);
        if (isDriveRoot(rest))
            return at + 3;
        if (rest.size() < 4 || _wcsnicmp(rest.data(), L"UNC", 3) != 0 || !isSeparator(rest[3]))
            return 0;
        at += 4;
    }
    // A server and a share, both named.
    std::size_t server = nameLength(text, at);
    if (server == 0 || at + server >= text.size())
        return 0;
    at += server + 1;
    std::size_t share = nameLength(text, at);
    if (share == 0)
        return 0;
    at += share;
    return at < text.size() ? at + 1 : at;
}

bool hasLongPrefix(std::wstring_view text)
{
    return text.size() >= 4 && isSeparator(text[0]) && isSeparator(text[1]) && text[2] == L'?' && isSeparator(text[3]);
}

} // namespace

bool isAbsolute(const std::filesystem::path& path)
{
    return rootLength(path.native()) > 0;
}

RootAndRest splitRoot(const std::filesystem::path& path)
{
    const std::wstring& text = path.native();
    std::size_t length = rootLength(text);
    std::wstring root = text.substr(0, length);
    if (!root.empty() && !isSeparator(root.back()))
        root += L'\\';
    return {std::filesystem::path(root), std::filesystem::path(text.substr(length))};
}

FileResult<std::filesystem::path> canonical(const std::filesystem::path& path)
{
    // Backup semantics open folders as well as files; no access right is needed to ask a name.
    HANDLE handle = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError<std::filesystem::path>();
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = 0;
    for (;;) {
        length = ::GetFinalPathNameByHandleW(handle, name.data(), static_cast<DWORD>(name.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length < name.size())
            break;
        name.resize(length); // too short: `length` is the size needed, terminator included
    }
    DWORD code = ::GetLastError();
    ::CloseHandle(handle);
    if (length == 0)
        return FileResult<std::filesystem::path>::failure(osErrorText(static_cast<int>(code)));
    name.resize(length);
    // The answer has the "\\?\" prefix; a path given without it gets its plain form back.
    if (!hasLongPrefix(path.native()) && hasLongPrefix(name)) {
        if (name.size() >= 8 && _wcsnicmp(name.c_str() + 4, L"UNC\\", 4) == 0)
            name = L"\\" + name.substr(7);
        else if (isDriveRoot(std::wstring_view(name).substr(4)))
            name = name.substr(4);
    }
    return std::filesystem::path(name);
}

bool isDirectory(const std::filesystem::path& path)
{
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FileResult<FileMetadata> metadataOf(const std::filesystem::path& path)
{
    // No access rights asked: only the metadata is read. Backup semantics open folders too.
    HANDLE handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError<FileMetadata>();
    NativeFile file(reinterpret_cast<std::intptr_t>(handle));
    return metadataOfHandle(handle);
}

FileResult<FileMetadata> metadataOf(const NativeFile& file)
{
    return metadataOfHandle(winHandle(file));
}

FileResult<NativeFile> openRegularForRead(const std::filesystem::path& path)
{
    return openRegular(path, GENERIC_READ, OPEN_EXISTING);
}

FileResult<NativeFile> openRegularForExport(const std::filesystem::path& path)
{
    FileResult<NativeFile> file = openRegular(path, GENERIC_WRITE, OPEN_ALWAYS);
    if (file && !::SetEndOfFile(winHandle(file.value())))
        return lastError<NativeFile>();
    return file;
}

CreateOutcome createExclusive(const std::filesystem::path& path, bool privately, NativeFile& file, std::string& error)
{
    PrivateSecurity security;
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC, shareAll,
                                  privately ? security.get() : nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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

FileResult<Nothing> writeAt(const NativeFile& file, std::uint64_t offset, const char* data, std::size_t size)
{
    // A write at an offset moves a synchronous handle's position: put it back afterwards.
    LARGE_INTEGER zero{}, position{};
    if (!::SetFilePointerEx(winHandle(file), zero, &position, FILE_CURRENT))
        return lastError<Nothing>();
    while (size > 0) {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD put = 0;
        DWORD ask = static_cast<DWORD>(size > 0x40000000 ? 0x40000000 : size);
        if (!::WriteFile(winHandle(file), data, ask, &put, &at))
            return lastError<Nothing>();
        if (put == 0)
            return FileResult<Nothing>::failure(std::string(msgWriteZero));
        data += put, size -= put, offset += put;
    }
    if (!::SetFilePointerEx(winHandle(file), position, nullptr, FILE_BEGIN))
        return lastError<Nothing>();
    return Nothing{};
}

FileResult<Nothing> flushToDisk(const NativeFile& file)
{
    if (!::FlushFileBuffers(winHandle(file)))
        return lastError<Nothing>();
    return Nothing{};
}

FileResult<Nothing> closeFile(NativeFile& file)
{
    if (!file.valid())
        return Nothing{};
    if (!::CloseHandle(reinterpret_cast<HANDLE>(file.release())))
        return lastError<Nothing>();
    return Nothing{};
}

bool mayWrite(const std::filesystem::path& path)
{
    DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true; // gone: nothing to protect
    if (attributes & FILE_ATTRIBUTE_READONLY)
        return false;
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ::GetLastError() != ERROR_ACCESS_DENIED;
    ::CloseHandle(handle);
    return true;
}

FileResult<std::uint32_t> copyOwnerAndPermissions(const std::filesystem::path& like, const NativeFile& file)
{
    // The target's access list before the first byte. ReplaceFileW carries the replaced file's
    // access list (and what it can of its owner) over to the new file again at the rename.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD code = ::GetNamedSecurityInfoW(like.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                         nullptr, &dacl, nullptr, &descriptor);
    if (code != ERROR_SUCCESS)
        return FileResult<std::uint32_t>::failure(osErrorText(static_cast<int>(code)));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ::GetSecurityDescriptorControl(descriptor, &control, &revision);
    SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION
        | ((control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION : UNPROTECTED_DACL_SECURITY_INFORMATION);
    code = ::SetSecurityInfo(winHandle(file), SE_FILE_OBJECT, what, nullptr, nullptr, dacl, nullptr);
    ::LocalFree(descriptor);
    if (code != ERROR_SUCCESS)
        return FileResult<std::uint32_t>::failure(osErrorText(static_cast<int>(code)));
    return std::uint32_t(0);
}

FileResult<Nothing> restoreSetIdBits(const NativeFile&, std::uint32_t)
{
    return Nothing{}; // no set-ID bits on Windows
}

FileResult<NativeFile> lockExisting(const std::filesystem::path& path)
{
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return NativeFile(); // missing, or not ours to open: the checks alone must do
    NativeFile file(reinterpret_cast<std::intptr_t>(handle));
    // Byte-range locks are mandatory for the bytes they cover, so the lock covers one byte far
    // past any content: other readers and writers are never held up, other saves are.
    OVERLAPPED at{};
    at.Offset = 0xFFFFFFFE;
    at.OffsetHigh = 0x7FFFFFFF;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        if (::GetLastError() != ERROR_LOCK_VIOLATION)
            return NativeFile(); // a file system without locks
        if (std::chrono::steady_clock::now() > deadline)
            return FileResult<NativeFile>::failure(std::string(msgLocked));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return file; // closing the handle releases the lock
}

FileResult<Nothing> renameReplace(const std::filesystem::path& from, const std::filesystem::path& to,
                                  bool replaceReadOnly)
{
    DWORD attributes = ::GetFileAttributesW(to.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // A folder is never replaced. Windows refuses it so; Wine would put the file in place of an
    // empty one.
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FileResult<Nothing>::failure(osErrorText(ERROR_ACCESS_DENIED));
    // Windows refuses to replace a read-only file: lift the attribute for the replacement only.
    const bool lifted = exists && replaceReadOnly && (attributes & FILE_ATTRIBUTE_READONLY)
        && ::SetFileAttributesW(to.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    BOOL replaced;
    if (exists) {
        // Keeps the replaced file's access list, attributes and creation time.
        replaced = ::ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr);
        if (!replaced && ::GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT) // target untouched
            replaced = ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    } else {
        replaced = ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    }
    DWORD code = ::GetLastError();
    if (lifted)
        ::SetFileAttributesW(to.c_str(), ::GetFileAttributesW(to.c_str()) | FILE_ATTRIBUTE_READONLY);
    if (!replaced)
        return FileResult<Nothing>::failure(osErrorText(static_cast<int>(code)));
    return Nothing{};
}

FileResult<Nothing> syncFolder(const std::filesystem::path&)
{
    // Folders cannot be flushed on their own here; NTFS journals the rename, and the moves
    // above are made with MOVEFILE_WRITE_THROUGH.
    return Nothing{};
}

void removeFile(const std::filesystem::path& path)
{
    ::DeleteFileW(path.c_str());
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
    ::SetConsoleCtrlHandler(removeTemporariesOnControl, TRUE);
}

} // namespace zendrel::files::platform

#endif
