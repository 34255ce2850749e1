#pragma once
// The API key in the operating system's credential store (the Secret Service through libsecret
// on Linux, the Credential Manager on Windows), without Qt. Every call may block (the store can
// ask the user to unlock it); all are safe to call from any thread.

#include "core/result.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zendrel::credentials {

// The application identifier, the service every stored credential is filed under.
inline constexpr std::string_view kApplicationId = "io.zendrel.app";
inline constexpr std::string_view kAccount = "anthropic-api-key";
// The Credential Manager's limit on a secret, in bytes of its UTF-16 form.
inline constexpr std::size_t kMaxSecretBytes = 2560;

// Program messages; operating-system and keyring failures keep the store's own description.
inline constexpr std::string_view msgNoSecretService =
    "No Secret Service is running: start a keyring such as GNOME Keyring or KWallet to keep the API key";
inline constexpr std::string_view msgEmptyKey = "The API key is empty; nothing was stored";
inline constexpr std::string_view msgNotText = "The API key is not valid UTF-8 text; nothing was stored";
inline constexpr std::string_view msgControlCharacter =
    "The API key holds a control character; nothing was stored";
inline constexpr std::string_view msgKeyTooLong =
    "The API key is longer than the credential store allows (1280 UTF-16 code units); nothing was stored";

template <class T>
using StoreResult = Result<T, std::string>;
using Nothing = std::monostate;

// The text without leading and trailing Unicode white space.
std::string_view trimKey(std::string_view text);
// Why `key` (already trimmed) cannot be stored, or none when it can.
std::optional<std::string_view> refusalOf(std::string_view key);

class CredentialStore {
public:
    // The credential of `account` filed under `service` (tests use a service of their own).
    explicit CredentialStore(std::string service = std::string(kApplicationId),
                             std::string account = std::string(kAccount));
    ~CredentialStore();
    CredentialStore(const CredentialStore&) = delete;
    CredentialStore& operator=(const CredentialStore&) = delete;

    // The stored key, read afresh; none when there is no credential or its secret is not a
    // usable key (not well-formed text, empty, or holding a control character). Fails only
    // when the store itself cannot be reached.
    StoreResult<std::optional<std::string>> readKey() const;
    // Stores the trimmed `key` (UTF-8), replacing any stored one. A key that is empty after
    // trimming, holds a control character or is too long is refused; nothing is written.
    StoreResult<Nothing> setKey(std::string_view key) const;
    // Removes the credential; succeeds also when there was none.
    StoreResult<Nothing> deleteKey() const;

    // Ends calls in flight as soon as the store lets them and fails every later one; for
    // shutting down while a call waits on an unlock prompt.
    void cancel();

    const std::string& service() const { return m_service; }
    const std::string& account() const { return m_account; }

private:
    // Platform parts (credential_store_secret.cpp, credential_store_windows.cpp). readStored
    // answers the secret as UTF-8 text, or none when missing or not well-formed text.
    StoreResult<std::optional<std::string>> readStored() const;
    StoreResult<Nothing> writeStored(std::string_view key) const;
    StoreResult<Nothing> removeStored() const;

    struct Platform;
    std::string m_service;
    std::string m_account;
    std::unique_ptr<Platform> m_platform;
};

} // namespace zendrel::credentials
