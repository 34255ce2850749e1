// The credential store against a real gnome-keyring on a private session bus.
#include "host/credential_store.h"
#include "support/session_bus_environment.h"

#include <gtest/gtest.h>

using namespace zendrel::credentials;
using zendrel::testing::PrivateSessionBus;
using zendrel::testing::runOnSessionBus;
using zendrel::testing::useSessionBus;

namespace {

[[maybe_unused]] ::testing::Environment* const keyring = useSessionBus(PrivateSessionBus::Keyring::Unlocked);

const std::string kLookup = "secret-tool lookup service io.zendrel.app account anthropic-api-key";

// Stores `bytes` as the secret under the product's attributes, as another tool would.
void storeWithSecretTool(const std::string& printfBytes)
{
    int status = 0;
    runOnSessionBus("printf '" + printfBytes
                        + "' | secret-tool store --label=other service io.zendrel.app account anthropic-api-key",
                    &status);
    ASSERT_EQ(status, 0);
}

class CredentialStoreTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store.deleteKey()); }
    std::optional<std::string> stored()
    {
        auto read = store.readKey();
        EXPECT_TRUE(read) << read.error();
        return read ? read.value() : std::nullopt;
    }
    CredentialStore store;
};

} // namespace

TEST_F(CredentialStoreTest, StoresTrimmedKeyReplacesItAndDeletesIt)
{
    EXPECT_EQ(stored(), std::nullopt);
    ASSERT_TRUE(store.setKey(" \t sk-ant-first\r\n"));
    EXPECT_EQ(stored(), "sk-ant-first");
    // Another tool finds it by its service and account, under a label a person recognises.
    EXPECT_EQ(runOnSessionBus(kLookup), "sk-ant-first");
    EXPECT_NE(runOnSessionBus("secret-tool search service io.zendrel.app 2>&1").find("label = Zendrel: Anthropic API key"),
              std::string::npos);

    ASSERT_TRUE(store.setKey("sk-ant-second\u3000")); // ideographic space is trimmed too
    EXPECT_EQ(stored(), "sk-ant-second");
    ASSERT_TRUE(store.deleteKey());
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_TRUE(store.deleteKey()) << "deleting when nothing is stored succeeds";
}

TEST_F(CredentialStoreTest, RefusesKeysThatCannotBeStoredAndKeepsTheStoredOne)
{
    ASSERT_TRUE(store.setKey("sk-ant-kept"));
    struct Case {
        const char* name;
        std::string key;
        std::string_view message;
    };
    const Case cases[] = {
        {"empty", "", msgEmptyKey},
        {"blank", " \n\t\u00a0", msgEmptyKey},
        {"inner line break", "sk-ant\nx-injected: 1", msgControlCharacter},
        {"inner carriage return", "sk\rant", msgControlCharacter},
        {"delete character", "sk-ant\x7f", msgControlCharacter},
        {"not UTF-8", "sk-\xff-ant", msgNotText},
        {"1281 units", std::string(1281, 'k'), msgKeyTooLong},
        {"641 astral characters", [] { std::string s; for (int i = 0; i < 641; ++i) s += "\U0001F511"; return s; }(),
         msgKeyTooLong},
    };
    for (const Case& c : cases) {
        StoreResult<Nothing> set = store.setKey(c.key);
        ASSERT_FALSE(set) << c.name;
        EXPECT_EQ(set.error(), c.message) << c.name;
        EXPECT_EQ(stored(), "sk-ant-kept") << c.name;
    }
    // The limit itself is allowed: 1280 units, also when made of surrogate pairs.
    std::string astral;
    for (int i = 0; i < 640; ++i)
        astral += "\U0001F511";
    for (const std::string& longest : {std::string(1280, 'k'), astral}) {
        ASSERT_TRUE(store.setKey(longest));
        EXPECT_EQ(stored(), longest);
    }
}

TEST_F(CredentialStoreTest, SecretsWrittenByOtherToolsAreKeysOnlyWhenUsable)
{
    struct Case {
        const char* name;
        std::string bytes; // printf format
        std::optional<std::string> key;
    };
    const Case cases[] = {
        {"plain key, untrimmed as stored", "  sk-ant-other ", "  sk-ant-other "},
        {"empty secret", "", std::nullopt},
        {"line break inside", "sk-ant\\nHost: evil", std::nullopt},
        {"control character", "sk\\001ant", std::nullopt},
        {"not UTF-8", "sk\\377ant", std::nullopt},
    };
    for (const Case& c : cases) {
        storeWithSecretTool(c.bytes);
        EXPECT_EQ(stored(), c.key) << c.name;
    }
}
