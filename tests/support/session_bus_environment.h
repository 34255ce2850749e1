#pragma once
// A test binary's private session bus (with or without a keyring on it), started before its
// first test and ended after its last; this process uses it instead of the user's bus.

#include "support/private_session_bus.h"

#include <gtest/gtest.h>

namespace zendrel::testing {

inline PrivateSessionBus*& sessionBus()
{
    static PrivateSessionBus* bus = nullptr;
    return bus;
}

class SessionBusEnvironment : public ::testing::Environment {
public:
    explicit SessionBusEnvironment(PrivateSessionBus::Keyring keyring) : m_keyring(keyring) {}
    void SetUp() override
    {
        sessionBus() = new PrivateSessionBus(m_keyring);
        ASSERT_TRUE(sessionBus()->ok()) << sessionBus()->error();
        sessionBus()->useInThisProcess();
    }
    void TearDown() override
    {
        delete sessionBus();
        sessionBus() = nullptr;
    }

private:
    PrivateSessionBus::Keyring m_keyring;
};

// Registers the environment; call from a namespace-scope initialiser.
inline ::testing::Environment* useSessionBus(PrivateSessionBus::Keyring keyring)
{
    return ::testing::AddGlobalTestEnvironment(new SessionBusEnvironment(keyring));
}

// Runs a shell command against the private bus and answers its standard output.
inline std::string runOnSessionBus(const std::string& command, int* status = nullptr)
{
    std::string line = "DBUS_SESSION_BUS_ADDRESS='" + sessionBus()->address() + "' " + command;
    std::FILE* pipe = popen(line.c_str(), "r");
    std::string out;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    int code = pclose(pipe);
    if (status)
        *status = code;
    return out;
}

} // namespace zendrel::testing
