// A zendrel host with a recording interface, for the single-instance tests: every list that
// reaches open paths is appended to $ZENDREL_PROBE_LOG as one line, paths joined by "|".
// Opening a path that ends in "quit.json" closes the window.
#include "host/connect_shell.h"
#include "host/host_application.h"
#include "host/main_window.h"

#include <QFile>
#include <QTimer>

namespace {

void logLine(const QString& line)
{
    QFile log(qEnvironmentVariable("ZENDREL_PROBE_LOG"));
    if (log.open(QIODevice::Append | QIODevice::Text))
        log.write(line.toUtf8() + "\n");
}

std::unique_ptr<QObject> makeProbe(const zendrel::HostContext& context)
{
    auto probe = std::make_unique<QObject>();
    zendrel::MainWindow* window = context.window;
    logLine(QStringLiteral("window %1 %2 %3x%4")
                .arg(window->objectName(), window->windowTitle())
                .arg(window->width())
                .arg(window->height()));
    zendrel::ShellHooks hooks;
    hooks.openPaths = [window](const QStringList& paths) {
        logLine(paths.join(u'|'));
        if (paths.last().endsWith(QStringLiteral("quit.json")))
            QTimer::singleShot(0, window, [window] { window->close(); });
    };
    zendrel::connectShell(context, hooks);
    logLine(QStringLiteral("connected"));
    return probe;
}

} // namespace

int main(int argc, char** argv)
{
    return zendrel::runHost(argc, argv, makeProbe);
}
