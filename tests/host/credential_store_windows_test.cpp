// The credential store against the real Credential Manager, read back through the Windows API:
// the entry must keep the form earlier versions wrote, so their keys stay readable.
#include "host/credential_store.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <wincred.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace zendrel::credentials;

namespace {

struct CredentialFree {
    void operator()(PCREDENTIALW credential) const { ::CredFree(credential); }
};
using Credential = std::unique_ptr<CREDENTIALW, CredentialFree>;

class CredentialStoreWindows : public ::testing::Test {
protected:
    // A service of this run's own, so a key the user stored is never touched.
    CredentialStoreWindows() : store("io.zendrel.test-" + std::to_string(::GetCurrentProcessId())) {}
    void SetUp() override { ASSERT_TRUE(store.deleteKey()); }
    void TearDown() override { EXPECT_TRUE(store.deleteKey()); }

    std::wstring target() const
    {
        std::string name = store.account() + "." + store.service();
        return std::wstring(name.begin(), name.end()); // ASCII
    }
    // The entry as the Windows API reads it, or none.
    Credential read() const
    {
        PCREDENTIALW raw = nullptr;
        if (!::CredReadW(target().c_str(), CRED_TYPE_GENERIC, 0, &raw)) return nullptr;
        return Credential(raw);
    }
    // Writes a generic credential under the store's target as another program could.
    void writeBlob(const std::vector<BYTE>& blob) const
    {
        std::wstring name = target();
        CREDENTIALW credential;
        std::memset(&credential, 0, sizeof credential);
        credential.Type = CRED_TYPE_GENERIC;
        credential.TargetName = name.data();
        credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
        credential.CredentialBlob = blob.empty() ? nullptr : const_cast<BYTE*>(blob.data());
        credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
        ASSERT_TRUE(::CredWriteW(&credential, 0)) << ::GetLastError();
    }
    std::optional<std::string> stored() const
    {
        auto key = store.readKey();
        EXPECT_TRUE(key) << key.error();
        return key ? key.value() : std::nullopt;
    }

    CredentialStore store;
};

std::vector<BYTE> utf16le(const std::u16string& units)
{
    std::vector<BYTE> bytes;
    for (char16_t unit : units) {
        bytes.push_back(static_cast<BYTE>(unit & 0xFF));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    return bytes;
}

} // namespace

TEST_F(CredentialStoreWindows, StoresAGenericCredentialInTheFormEarlierVersionsRead)
{
    ASSERT_TRUE(store.setKey(" sk-ant-é\U0001F511x\r\n"));
    Credential credential = read();
    ASSERT_TRUE(credential) << ::GetLastError();
    EXPECT_EQ(credential->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(std::wstring(credential->TargetName), target());
    EXPECT_EQ(std::wstring(credential->TargetName).substr(0, 18), L"anthropic-api-key.");
    ASSERT_NE(credential->UserName, nullptr);
    EXPECT_EQ(std::wstring(credential->UserName), L"anthropic-api-key");
    EXPECT_EQ(credential->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
    EXPECT_EQ(credential->AttributeCount, 0u);
    EXPECT_TRUE(credential->TargetAlias == nullptr || *credential->TargetAlias == L'\0');
    // The trimmed key in UTF-16 little-endian, a surrogate pair for the astral character, no terminator.
    std::vector<BYTE> expected = utf16le(u"sk-ant-é\U0001F511x");
    ASSERT_EQ(credential->CredentialBlobSize, expected.size());
    EXPECT_EQ(std::vector<BYTE>(credential->CredentialBlob, credential->CredentialBlob + expected.size()), expected);
    EXPECT_EQ(stored(), "sk-ant-é\U0001F511x");

    // Replacing keeps one entry; deleting removes it, and deleting again still succeeds.
    ASSERT_TRUE(store.setKey("sk-ant-second"));
    credential = read();
    ASSERT_TRUE(credential);
    EXPECT_EQ(credential->CredentialBlobSize, 26u);
    ASSERT_TRUE(store.deleteKey());
    EXPECT_FALSE(read());
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NOT_FOUND));
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_TRUE(store.deleteKey());
}

TEST_F(CredentialStoreWindows, TheLimitIs2560BytesOfUtf16)
{
    std::string astral;
    for (int i = 0; i < 640; ++i) astral += "\U0001F511";
    for (const std::string& longest : {std::string(1280, 'k'), astral}) {
        ASSERT_TRUE(store.setKey(longest));
        Credential credential = read();
        ASSERT_TRUE(credential);
        EXPECT_EQ(credential->CredentialBlobSize, kMaxSecretBytes);
        EXPECT_EQ(stored(), longest);
    }
    for (const std::string& tooLong : {std::string(1281, 'k'), astral + "k"}) {
        auto set = store.setKey(tooLong);
        ASSERT_FALSE(set);
        EXPECT_EQ(set.error(), msgKeyTooLong);
        EXPECT_EQ(stored(), astral) << "the stored key is kept";
    }
}

TEST_F(CredentialStoreWindows, EntriesWrittenByOtherProgramsAreKeysOnlyWhenUsable)
{
    struct Case {
        const char* name;
        std::vector<BYTE> blob;
        std::optional<std::string> key;
    };
    std::vector<BYTE> odd = utf16le(u"sk-ant");
    odd.push_back('x');
    const Case cases[] = {
        {"plain key, untrimmed as stored", utf16le(u"  sk-ant-other "), "  sk-ant-other "},
        {"empty secret", {}, std::nullopt},
        {"odd number of bytes", odd, std::nullopt},
        {"lone high surrogate", utf16le(u"sk\xD83D" u"ant"), std::nullopt},
        {"lone low surrogate at the end", utf16le(u"sk-ant\xDD11"), std::nullopt},
        {"line break inside", utf16le(u"sk-ant\nHost: evil"), std::nullopt},
        {"terminator stored with the text", utf16le(std::u16string(u"sk-ant", 7)), std::nullopt},
    };
    for (const Case& c : cases) {
        writeBlob(c.blob);
        EXPECT_EQ(stored(), c.key) << c.name;
    }
}
