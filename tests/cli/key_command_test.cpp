// zendrel-cli key status|set|delete against a real gnome-keyring on a private session bus, and
// against a bus without a Secret Service and no bus at all.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli_runner.h"
#include "support/private_session_bus.h"

namespace fs = std::filesystem;

namespace {

using zendrel::testing::CliRun;
using zendrel::testing::PrivateSessionBus;

const std::string kNoSecretService = "zendrel-cli: No Secret Service is running: start a keyring such as GNOME Keyring or KWallet";

class KeyCommand : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.ok()) << m_bus.error();
        m_dir = fs::temp_directory_path() / ("zendrel-key-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs `zendrel-cli key verb` with `input` on standard input, the given session bus (this
    // test's by default) and a home folder of its own under m_dir.
    CliRun key(const std::string& verb, const std::string& input = "", const std::string& address = "")
    {
        fs::path home = m_dir / "home";
        fs::create_directories(home);
        std::string inputFile = (m_dir / "key.in").string();
        std::ofstream(inputFile, std::ios::binary) << input;
        return zendrel::testing::runCli({"key", verb}, m_dir, inputFile,
                                        {"DBUS_SESSION_BUS_ADDRESS=" + (address.empty() ? m_bus.address() : address),
                                         "HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / "config").string(),
                                         "XDG_DATA_HOME=" + (home / "data").string()});
    }

    // What another tool finds under the product's service and account.
    std::string lookedUp()
    {
        std::string command = "DBUS_SESSION_BUS_ADDRESS='" + m_bus.address()
            + "' secret-tool lookup service io.zendrel.app account anthropic-api-key";
        std::FILE* pipe = popen(command.c_str(), "r");
        std::string out;
        char buffer[256];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
        return out;
    }

    PrivateSessionBus m_bus{PrivateSessionBus::Keyring::Unlocked};
    fs::path m_dir;
};

} // namespace

TEST_F(KeyCommand, SetsFromStandardInputReportsAndDeletesWithoutEverPrintingTheKey)
{
    CliRun run = key("status");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "not stored\n");

    run = key("set", "  sk-ant-from-a-pipe-42 \r\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "stored\n");
    EXPECT_EQ(lookedUp(), "sk-ant-from-a-pipe-42");
    run = key("status");
    EXPECT_EQ(run.out, "stored\n");
    EXPECT_EQ(run.out.find("sk-ant"), std::string::npos);
    EXPECT_EQ(run.err.find("sk-ant"), std::string::npos);

    run = key("delete");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "deleted\n");
    EXPECT_EQ(key("status").out, "not stored\n");
    EXPECT_EQ(key("delete").status, 0) << "deleting when nothing is stored succeeds";
}

TEST_F(KeyCommand, RefusesBadKeysAndTheKeyAsAnArgument)
{
    ASSERT_EQ(key("set", "sk-ant-kept").status, 0);
    struct Case {
        const char* name;
        std::string input;
        std::string message;
    };
    const Case cases[] = {
        {"nothing", "", "no key on standard input"},
        {"blank line", " \n", "no key on standard input"},
        {"two lines", "sk-ant-one\nsk-ant-two\n", "control character"},
        {"too long", std::string(1281, 'k'), "longer than the credential store allows"},
        {"far too long", std::string(100000, 'k'), "longer than the credential store allows"},
    };
    for (const Case& c : cases) {
        CliRun run = key("set", c.input);
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(run.err.find("sk-ant"), std::string::npos) << c.name;
    }
    EXPECT_EQ(lookedUp(), "sk-ant-kept");

    CliRun run = zendrel::testing::runCli({"key", "set", "sk-ant-argument"}, m_dir, "/dev/null",
                                          {"DBUS_SESSION_BUS_ADDRESS=" + m_bus.address()});
    EXPECT_EQ(run.status, 64);
    EXPECT_EQ(run.err.rfind("zendrel-cli: key set reads the key from standard input, never from an argument\n", 0), 0u)
        << run.err;
    EXPECT_EQ(run.err.find("sk-ant"), std::string::npos) << "the key given as an argument is not repeated";
    EXPECT_EQ(lookedUp(), "sk-ant-kept");
    EXPECT_EQ(zendrel::testing::runCli({"key"}, m_dir).status, 64);
    EXPECT_EQ(zendrel::testing::runCli({"key", "show"}, m_dir).status, 64);
}

TEST_F(KeyCommand, EveryCallFailsClearlyWithoutASecretService)
{
    PrivateSessionBus empty(PrivateSessionBus::Keyring::None);
    ASSERT_TRUE(empty.ok()) << empty.error();
    for (const std::string& address : {empty.address(), empty.missingAddress()}) {
        for (const char* verb : {"status", "set", "delete"}) {
            CliRun run = key(verb, "sk-ant-nowhere", address);
            EXPECT_EQ(run.status, 2) << verb << " on " << address;
            EXPECT_EQ(run.err.rfind(kNoSecretService, 0), 0u) << verb << ": " << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err.find("sk-ant"), std::string::npos);
        }
    }
    EXPECT_TRUE(fs::is_empty(m_dir / "home")) << "nothing falls back to a plain file";
}

TEST_F(KeyCommand, OnATerminalPromptsAndDoesNotEchoTheKey)
{
    int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    std::string side = ptsname(terminal);
    std::string cli = ZENDREL_CLI_PATH;
    std::vector<std::string> args{cli, "key", "set"};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment =
        zendrel::testing::environmentWith({"DBUS_SESSION_BUS_ADDRESS=" + m_bus.address()});
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, side.c_str(), O_RDWR, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, cli.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // What the terminal shows, read for as long as output keeps coming within `waitMs`.
    std::string shown;
    auto readShown = [&](int waitMs) {
        pollfd ready{terminal, POLLIN, 0};
        char buffer[256];
        while (poll(&ready, 1, waitMs) > 0) {
            ssize_t n = read(terminal, buffer, sizeof buffer);
            if (n <= 0)
                return; // the program closed its side
            shown.append(buffer, static_cast<std::size_t>(n));
        }
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (shown.find("Anthropic API key: ") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        readShown(100);
    ASSERT_NE(shown.find("Anthropic API key: "), std::string::npos) << shown;
    const char typed[] = "sk-ant-typed-secret\n";
    ASSERT_EQ(write(terminal, typed, sizeof typed - 1), static_cast<ssize_t>(sizeof typed - 1));
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0)
        readShown(50);
    readShown(0);
    close(terminal);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    EXPECT_EQ(shown.find("sk-ant-typed-secret"), std::string::npos) << "the key was echoed: " << shown;
    EXPECT_NE(shown.find("stored"), std::string::npos) << shown;
    EXPECT_EQ(lookedUp(), "sk-ant-typed-secret");
}
