// A session bus without a Secret Service (a login without a keyring daemon): every keychain
// call fails with the store's message, nothing is sent, nothing falls back to a file, and the
// legacy key stays where it was.
#include "host/completion_gateway.h"
#include "host/credential_store.h"
#include "host/host_command_table.h"
#include "host/key_store.h"
#include "support/http_test_server.h"
#include "support/session_bus_environment.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zendrel;
using zendrel::testing::HttpTestServer;
using zendrel::testing::PrivateSessionBus;

namespace {

[[maybe_unused]] ::testing::Environment* const bus = zendrel::testing::useSessionBus(PrivateSessionBus::Keyring::None);
[[maybe_unused]] const int noProxy = setenv("no_proxy", "*", 1);

const QString kUnavailable = QString::fromUtf8(credentials::msgNoSecretService.data(),
                                               static_cast<qsizetype>(credentials::msgNoSecretService.size()));

} // namespace

TEST(KeyStoreUnavailable, EveryCallFailsWithTheStoresMessageAndNothingIsSent)
{
    HttpTestServer server(HttpTestServer::replyWith(200, R"({"content":[{"type":"text","text":"x"}]})"));
    HostServices services;
    services.completionEndpoint = server.url();
    HostCommandTable commands(services);

    EXPECT_FALSE(commands.keychain_has().value()) << "has never fails: no store reads as no key";
    CommandResult<Nothing> set = commands.keychain_set(QStringLiteral("sk-ant-nowhere"));
    ASSERT_FALSE(set);
    EXPECT_TRUE(set.error().startsWith(kUnavailable)) << set.error().toStdString();
    EXPECT_FALSE(set.error().contains(QStringLiteral("sk-ant")));
    CommandResult<Nothing> removed = commands.keychain_delete();
    ASSERT_FALSE(removed);
    EXPECT_TRUE(removed.error().startsWith(kUnavailable)) << removed.error().toStdString();

    CommandResult<QString, LlmError> answer = commands.llm_complete(QStringLiteral("s"), QStringLiteral("u"));
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().code, QStringLiteral("no-key"));
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST(KeyStoreUnavailable, TheLegacyKeyStaysInTheSettingsAndTheFlagReadsNoKey)
{
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("settings.ini"));
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(kLegacyKeySetting, QStringLiteral("sk-ant-legacy"));
    settings.sync();

    HostCommandTable commands;
    HostKeyStore store(commands);
    KeyState state;
    std::optional<LegacyKeyMove> outcome;
    connectKeyStore(settings, store, state, [&outcome](LegacyKeyMove move) { outcome = move; });
    ASSERT_TRUE(QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 20000));
    EXPECT_EQ(*outcome, LegacyKeyMove::Failed);
    EXPECT_EQ(QSettings(file, QSettings::IniFormat).value(kLegacyKeySetting).toString(), QStringLiteral("sk-ant-legacy"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList{QStringLiteral("settings.ini")});
    bool refreshed = false;
    state.refresh([&refreshed](bool) { refreshed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&refreshed] { return refreshed; }, 20000));
    EXPECT_FALSE(state.hasKey());
}
