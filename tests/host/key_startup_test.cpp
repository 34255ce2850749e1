// Start-up of the interface: the key state answers from the legacy setting until the host is
// connected, then the legacy key moves into the real keyring and the flag follows the store.
#include "host/credential_store.h"
#include "host/host_command_table.h"
#include "host/main_window.h"
#include "shell/application_shell.h"
#include "support/session_bus_environment.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zendrel;
using zendrel::testing::PrivateSessionBus;

namespace {

[[maybe_unused]] ::testing::Environment* const keyring =
    zendrel::testing::useSessionBus(PrivateSessionBus::Keyring::Unlocked);

} // namespace

TEST(KeyStartup, TheShellMovesTheLegacyKeyIntoTheKeyringAndServesTheFlagMeanwhile)
{
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("settings.ini"));
    {
        QSettings legacy(file, QSettings::IniFormat);
        legacy.setValue(kLegacyKeySetting, QStringLiteral(" sk-ant-from-1.2 "));
    }
    credentials::CredentialStore credentials;
    ASSERT_TRUE(credentials.deleteKey());

    HostCommandTable commands;
    MainWindow window;
    ShellOptions options;
    options.settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    options.systemPrefersDark = false;
    ApplicationShell shell(HostContext{&window, &commands}, std::move(options));
    EXPECT_TRUE(shell.keyState().hasKey()) << "answered from the legacy setting before the keyring answers";

    ASSERT_TRUE(QTest::qWaitFor([&] { return !QSettings(file, QSettings::IniFormat).contains(kLegacyKeySetting); },
                                20000));
    auto stored = credentials.readKey();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored.value(), "sk-ant-from-1.2");
    ASSERT_TRUE(credentials.deleteKey());
    // The flag now follows the keyring: a set through the state sees the key gone and back.
    bool done = false;
    shell.keyState().set(QStringLiteral("sk-ant-new"), [&done](CommandResult<Nothing>) { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 20000));
    EXPECT_TRUE(shell.keyState().hasKey());
    EXPECT_EQ(credentials.readKey().value(), "sk-ant-new");
}
