// The credential store on Windows: one generic credential of the signed-in user in the
// Credential Manager, in exactly the form earlier versions wrote, so their keys stay readable.
#include "host/credential_store.h"

#include "core/wtf8.h"
#include "host/file_platform.h"

#include <windows.h>
#include <wincred.h>

#include <cstring>
#include <vector>

namespace zendrel::credentials {

struct CredentialStore::Platform {
    std::wstring target;   // "{account}.{service}", account first
    std::wstring userName; // the account
};

namespace {

constexpr const wchar_t* kComment = L"Zendrel: Anthropic API key";

std::wstring wideOf(std::string_view utf8)
{
    std::u16string units = wtf8::toUtf16(utf8);
    return std::wstring(units.begin(), units.end());
}

template <class T>
StoreResult<T> failedWith(DWORD code)
{
    return StoreResult<T>::failure("Credential Manager: " + files::platform::osErrorText(static_cast<int>(code)));
}

struct CredentialFree {
    void operator()(PCREDENTIALW credential) const { ::CredFree(credential); }
};

// The secret as text: a whole number of UTF-16 code units forming well-formed UTF-16.
std::optional<std::string> textOfBlob(const BYTE* blob, DWORD size)
{
    if (size % 2 != 0)
        return std::nullopt;
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(blob[2 * i] | (blob[2 * i + 1] << 8));
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (wtf8::isHighSurrogate(units[i])) {
            if (i + 1 == units.size() || !wtf8::isLowSurrogate(units[i + 1]))
                return std::nullopt;
            ++i;
        } else if (wtf8::isLowSurrogate(units[i])) {
            return std::nullopt;
        }
    }
    return wtf8::fromUtf16(units);
}

} // namespace

CredentialStore::CredentialStore(std::string service, std::string account)
    : m_service(std::move(service)), m_account(std::move(account)), m_platform(std::make_unique<Platform>())
{
    m_platform->target = wideOf(m_account + "." + m_service);
    m_platform->userName = wideOf(m_account);
}

CredentialStore::~CredentialStore() = default;

// Credential Manager calls never wait on the user, so there is nothing to end early.
void CredentialStore::cancel() {}

StoreResult<std::optional<std::string>> CredentialStore::readStored() const
{
    PCREDENTIALW raw = nullptr;
    if (!::CredReadW(m_platform->target.c_str(), CRED_TYPE_GENERIC, 0, &raw)) {
        DWORD code = ::GetLastError();
        if (code == ERROR_NOT_FOUND)
            return std::optional<std::string>();
        return failedWith<std::optional<std::string>>(code);
    }
    std::unique_ptr<CREDENTIALW, CredentialFree> credential(raw);
    return textOfBlob(credential->CredentialBlob, credential->CredentialBlobSize);
}

StoreResult<Nothing> CredentialStore::writeStored(std::string_view key) const
{
    // UTF-16 little-endian without a terminating zero; the length was checked against the limit.
    std::u16string units = wtf8::toUtf16(key);
    std::vector<BYTE> blob(units.size() * 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        blob[2 * i] = static_cast<BYTE>(units[i] & 0xFF);
        blob[2 * i + 1] = static_cast<BYTE>(units[i] >> 8);
    }
    std::wstring comment(kComment);
    CREDENTIALW credential;
    std::memset(&credential, 0, sizeof credential);
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = const_cast<LPWSTR>(m_platform->target.c_str());
    credential.Comment = comment.data();
    credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
    credential.CredentialBlob = blob.empty() ? nullptr : blob.data();
    credential.Persist = CRED_PERSIST_ENTERPRISE;
    credential.AttributeCount = 0;
    credential.Attributes = nullptr;
    credential.TargetAlias = nullptr;
    credential.UserName = const_cast<LPWSTR>(m_platform->userName.c_str());
    if (!::CredWriteW(&credential, 0))
        return failedWith<Nothing>(::GetLastError());
    return Nothing{};
}

StoreResult<Nothing> CredentialStore::removeStored() const
{
    if (!::CredDeleteW(m_platform->target.c_str(), CRED_TYPE_GENERIC, 0)) {
        DWORD code = ::GetLastError();
        if (code == ERROR_NOT_FOUND)
            return Nothing{};
        return failedWith<Nothing>(code);
    }
    return Nothing{};
}

} // namespace zendrel::credentials
