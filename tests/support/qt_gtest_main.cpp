// Entry point for UI tests: one QApplication for the whole test binary, then GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests never reach the user's session bus (and keyring); those that need one start their own.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zendrel-tests-have-no-session-bus");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
