/*
 * Checks a key before it is stored and filters what comes back, on top of the platform readStored,
 * writeStored and removeStored. setKey trims first, then refuses in a fixed order: empty, not
 * UTF-8, control character, too long.
 */
#include "host/credential_store.h"

#include "core/unicode_space.h"
#include "core/utf8_validate.h"
#include "core/wtf8.h"

namespace zendrel::credentials {

namespace {

// A key travels in an HTTP header: a line break or other control character there would let
// the stored text add header lines.
bool holdsControlCharacter(std::string_view key)
{
    for (char c : key) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

} // namespace

std::string_view trimKey(std::string_view text)
{
    return trimWideSpace(text);
}

std::optional<std::string_view> refusalOf(std::string_view key)
{
    if (key.empty())
        return msgEmptyKey;
    if (!isValidUtf8(key))
        return msgNotText;
    if (holdsControlCharacter(key))
        return msgControlCharacter;
    // The limit is in UTF-16 bytes. 1280 code units give 2560 bytes and pass; 1281 are refused.
    if (wtf8::utf16Length(key) * 2 > kMaxSecretBytes)
        return msgKeyTooLong;
    return std::nullopt;
}

StoreResult<std::optional<std::string>> CredentialStore::readKey() const
{
    StoreResult<std::optional<std::string>> stored = readStored();
    if (!stored)
        return stored;
    const std::optional<std::string>& key = stored.value();
    // An empty secret, or one holding a control character, reads as no key rather than as a
    // failure.
    if (key && (key->empty() || holdsControlCharacter(*key)))
        return std::optional<std::string>();
    return stored;
}

StoreResult<Nothing> CredentialStore::setKey(std::string_view key) const
{
    std::string_view trimmed = trimKey(key);
    if (std::optional<std::string_view> refusal = refusalOf(trimmed))
        return StoreResult<Nothing>::failure(std::string(*refusal));
    // Only the trimmed text is written, never the surrounding white space.
    return writeStored(trimmed);
}

StoreResult<Nothing> CredentialStore::deleteKey() const
{
    return removeStored();
}

} // namespace zendrel::credentials
