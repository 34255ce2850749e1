// The keychain commands, the interface-side key stores, the key state and the move of a legacy
// key, against a real gnome-keyring on a private session bus and real settings files.
#include "host/credential_store.h"
#include "host/host_command_table.h"
#include "host/key_store.h"
#include "support/session_bus_environment.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zendrel;
using zendrel::testing::PrivateSessionBus;

namespace {

[[maybe_unused]] ::testing::Environment* const keyring =
    zendrel::testing::useSessionBus(PrivateSessionBus::Keyring::Unlocked);

// A store whose calls all fail, as a keyring that refuses to be unlocked would.
class FailingKeyStore : public KeyStore {
public:
    bool stored = true;
    void has(QObject*, KeyHasDone done) override { done(stored); }
    void set(const QString&, QObject*, KeyDone done) override { done(refused()); }
    void remove(QObject*, KeyDone done) override { done(refused()); }
    static CommandResult<Nothing> refused() { return CommandResult<Nothing>::failure(QStringLiteral("locked")); }
};

class KeyStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_credentials.deleteKey());
    }

    std::optional<std::string> storedKey()
    {
        auto read = m_credentials.readKey();
        EXPECT_TRUE(read) << read.error();
        return read ? read.value() : std::nullopt;
    }

    std::unique_ptr<QSettings> settings()
    {
        return std::make_unique<QSettings>(m_dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    }

    // Runs a key state call and waits for its answer.
    template <class Call>
    CommandResult<Nothing> await(Call call)
    {
        std::optional<CommandResult<Nothing>> answer;
        call([&answer](CommandResult<Nothing> result) { answer = std::move(result); });
        EXPECT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, 20000));
        return answer ? *answer : CommandResult<Nothing>::failure(QStringLiteral("no answer"));
    }

    LegacyKeyMove connect(QSettings& settings, KeyStore& store, KeyState& state)
    {
        std::optional<LegacyKeyMove> outcome;
        connectKeyStore(settings, store, state, [&outcome](LegacyKeyMove move) { outcome = move; });
        EXPECT_TRUE(QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 20000));
        // The store answers in call order: once this refresh is back, so is the one connecting ran.
        bool refreshed = false;
        state.refresh([&refreshed](bool) { refreshed = true; });
        EXPECT_TRUE(QTest::qWaitFor([&refreshed] { return refreshed; }, 20000));
        return outcome.value_or(LegacyKeyMove::Failed);
    }

    QTemporaryDir m_dir;
    credentials::CredentialStore m_credentials;
    HostCommandTable m_commands;
};

} // namespace

TEST_F(KeyStoreTest, KeychainCommandsStoreAnswerAndRefuseWithTheStoresMessage)
{
    EXPECT_FALSE(m_commands.keychain_has().value());
    ASSERT_TRUE(m_commands.keychain_set(QStringLiteral("\n sk-ant-host \t")));
    EXPECT_TRUE(m_commands.keychain_has().value());
    EXPECT_EQ(storedKey(), "sk-ant-host");

    CommandResult<Nothing> refused = m_commands.keychain_set(QStringLiteral("sk-ant\r\nx-evil: 1"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), QString::fromUtf8(credentials::msgControlCharacter.data()));
    EXPECT_FALSE(m_commands.keychain_set(QString(1281, u'k')));
    EXPECT_EQ(storedKey(), "sk-ant-host");

    ASSERT_TRUE(m_commands.keychain_delete());
    EXPECT_FALSE(m_commands.keychain_has().value());
    EXPECT_TRUE(m_commands.keychain_delete()) << "deleting when nothing is stored succeeds";
}

TEST_F(KeyStoreTest, KeyStateCachesTheFlagThroughSetsAndDeletes)
{
    HostKeyStore store(m_commands);
    KeyState state;
    QSignalSpy changed(&state, &KeyState::hasKeyChanged);
    state.useStore(&store);
    EXPECT_FALSE(state.hasKey()) << "false until the first refresh";

    ASSERT_TRUE(await([&](KeyDone done) { state.set(QStringLiteral("  sk-ant-state\n"), done); }));
    EXPECT_TRUE(state.hasKey());
    EXPECT_EQ(storedKey(), "sk-ant-state");

    // A set the store refuses leaves the flag and the stored key as they were.
    EXPECT_FALSE(await([&](KeyDone done) { state.set(QStringLiteral("sk\x01" "ant"), done); }));
    EXPECT_TRUE(state.hasKey());
    EXPECT_EQ(storedKey(), "sk-ant-state");

    // Only white space removes the key.
    ASSERT_TRUE(await([&](KeyDone done) { state.set(QStringLiteral(" \r\n\u2003"), done); }));
    EXPECT_FALSE(state.hasKey());
    EXPECT_EQ(storedKey(), std::nullopt);

    ASSERT_TRUE(await([&](KeyDone done) { state.set(QStringLiteral("sk-ant-again"), done); }));
    ASSERT_TRUE(await([&](KeyDone done) { state.remove(done); }));
    EXPECT_FALSE(state.hasKey());
    EXPECT_EQ(changed.count(), 4);

    // A failed delete keeps the flag.
    FailingKeyStore failing;
    state.useStore(&failing);
    state.refresh();
    EXPECT_TRUE(state.hasKey());
    EXPECT_FALSE(await([&](KeyDone done) { state.remove(done); }));
    EXPECT_TRUE(state.hasKey());
}

TEST_F(KeyStoreTest, AnswersForAKeyStateThatIsGoneAreDroppedButTheCallRunsToItsEnd)
{
    HostKeyStore store(m_commands);
    auto state = std::make_unique<KeyState>();
    state->useStore(&store);
    state->set(QStringLiteral("sk-ant-orphan"));
    state.reset();
    QTest::qWait(300);
    EXPECT_TRUE(QTest::qWaitFor([this] { return storedKey() == "sk-ant-orphan"; }, 10000));
}

TEST_F(KeyStoreTest, SettingsStoreAnswersFromTheLegacyKeyAndNeverWritesIt)
{
    auto stored = settings();
    stored->setValue(kLegacyKeySetting, QStringLiteral("  \t "));
    SettingsKeyStore store(*stored);
    KeyState state;
    state.useStore(&store);
    state.refresh();
    EXPECT_FALSE(state.hasKey()) << "a blank legacy value is no key";

    stored->setValue(kLegacyKeySetting, QStringLiteral(" sk-ant-legacy "));
    state.refresh();
    EXPECT_TRUE(state.hasKey());
    EXPECT_FALSE(await([&](KeyDone done) { state.set(QStringLiteral("sk-ant-new"), done); }));
    EXPECT_FALSE(await([&](KeyDone done) { state.remove(done); }));
    EXPECT_TRUE(state.hasKey());
    EXPECT_EQ(stored->value(kLegacyKeySetting).toString(), QStringLiteral(" sk-ant-legacy "));
}

TEST_F(KeyStoreTest, LegacyKeyIsMovedKeptOrLeftAsEachCaseNeeds)
{
    struct Case {
        const char* name;
        std::optional<std::string> storedBefore;
        std::optional<QString> legacy;
        LegacyKeyMove outcome;
        std::optional<std::string> storedAfter;
        bool legacyRemains;
        bool flag;
    };
    const Case cases[] = {
        {"moved on the first start", std::nullopt, QStringLiteral(" sk-ant-legacy\n"), LegacyKeyMove::Migrated,
         "sk-ant-legacy", false, true},
        {"a stored key wins and the legacy key goes", "sk-ant-current", QStringLiteral("sk-ant-legacy"),
         LegacyKeyMove::Skipped, "sk-ant-current", false, true},
        {"nothing to move", std::nullopt, std::nullopt, LegacyKeyMove::Skipped, std::nullopt, false, false},
        {"a stored key and no legacy key", "sk-ant-current", std::nullopt, LegacyKeyMove::Skipped, "sk-ant-current",
         false, true},
        {"the store refuses the legacy key", std::nullopt, QStringLiteral("sk-ant\x02legacy"), LegacyKeyMove::Failed,
         std::nullopt, true, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_credentials.deleteKey());
        if (c.storedBefore) {
            ASSERT_TRUE(m_credentials.setKey(*c.storedBefore));
        }
        QFile::remove(m_dir.filePath(QStringLiteral("settings.ini")));
        auto stored = settings();
        if (c.legacy)
            stored->setValue(kLegacyKeySetting, *c.legacy);
        stored->sync();

        HostKeyStore store(m_commands);
        KeyState state;
        EXPECT_EQ(connect(*stored, store, state), c.outcome) << c.name;
        EXPECT_EQ(storedKey(), c.storedAfter) << c.name;
        EXPECT_EQ(settings()->contains(kLegacyKeySetting), c.legacyRemains) << c.name << " (as written on disk)";
        EXPECT_EQ(state.store(), &store) << c.name;
        EXPECT_EQ(state.hasKey(), c.flag) << c.name;
    }
}

TEST_F(KeyStoreTest, AFailedMoveLeavesTheLegacyKeyForTheNextStart)
{
    auto stored = settings();
    stored->setValue(kLegacyKeySetting, QStringLiteral("sk-ant-legacy"));
    FailingKeyStore failing;
    failing.stored = false;
    KeyState state;
    EXPECT_EQ(connect(*stored, failing, state), LegacyKeyMove::Failed);
    EXPECT_EQ(settings()->value(kLegacyKeySetting).toString(), QStringLiteral("sk-ant-legacy"));
    EXPECT_FALSE(state.hasKey());
}
