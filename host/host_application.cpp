/*
 * Starts the host process: runHost creates the QApplication, asks SingleInstance whether this is
 * the first copy, and builds the window configuration on a separate large-stack thread before the
 * event loop starts. The window, the interface and the command-line paths are all created from
 * zero-delay timers, so they run only once app.exec() is handling events. Later launches reach the
 * same command table through the secondLaunch signal. After the loop ends, blocking work is
 * cancelled, then the interface, the window and the pool's work are finished in that order.
 */
#include "host/host_application.h"

#include "host/host_command_table.h"
#include "host/main_window.h"
#include "host/pending_opens.h"
#include "host/single_instance.h"

#include <QApplication>
#include <QDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <cstdio>

namespace zendrel {

namespace {

constexpr uint contextStackSize = 8 * 1024 * 1024;
// Exit code when the context cannot be built; it differs from the 1 returned when another copy
// exists but did not answer.
constexpr int contextFailureExitCode = 101;

// Fails only when no interface factory was given; the size is MainWindow's initial width and
// height.
std::optional<AppContext> buildAppContext(bool haveInterface, QString& error)
{
    if (!haveInterface) {
        error = QStringLiteral("no user interface to load");
        return std::nullopt;
    }
    return AppContext{QStringLiteral("main"), QStringLiteral("Zendrel"),
                      QSize(MainWindow::initialWidth, MainWindow::initialHeight)};
}

void printError(const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// Drops the first argument before filtering and resolving, e.g. {"zendrel", "a.txt"} leaves
// {"a.txt"}, which is then resolved against the launching process's folder.
QStringList commandLinePaths(const QStringList& arguments, const QString& workingDirectory)
{
    return resolvedAgainst(openablePaths(arguments.mid(1)), workingDirectory);
}

} // namespace

AppContextResult buildAppContextOnLargeStack(bool haveInterface)
{
    AppContextResult result;
    // Stays false only if the thread body never ran, which is how a failed thread start is
    // detected after wait(); the by-reference captures are sound because wait() returns before
    // this frame ends.
    bool ran = false;
    QThread* thread = QThread::create([&] {
        ran = true;
        result.context = buildAppContext(haveInterface, result.error);
    });
    // Set before start(), while the thread is not yet running.
    thread->setStackSize(contextStackSize);
    thread->start();
    thread->wait();
    delete thread;
    if (!ran) {
        result.threadFailed = true;
        result.error = QStringLiteral("unable to create thread with 8MiB stack");
    }
    return result;
}

int runHost(int& argc, char** argv, const InterfaceFactory& makeInterface)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zendrel"));
    QApplication::setApplicationName(QStringLiteral("Zendrel"));
    // The application quits through MainWindow::closed (connected below), not when the last window
    // closes.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(SingleInstance::defaultKey());
    // Forwarded means the arguments and working folder went to the running copy, so this process
    // ends with 0.
    switch (instance.acquire(QApplication::arguments(), QDir::currentPath())) {
    case SingleInstance::Role::Forwarded:
        return 0;
    case SingleInstance::Role::Failed:
        printError(QStringLiteral("Zendrel is already running but did not answer: ") + instance.errorText());
        return 1;
    case SingleInstance::Role::First:
        break;
    }

    HostCommandTable commands;
    // Connected before the event loop runs, so a second launch during start-up is queued into the
    // same pending list.
    QObject::connect(&instance, &SingleInstance::secondLaunch, &commands,
                     [&commands](const QStringList& arguments, const QString& workingDirectory) {
                         commands.queueOpenPaths(commandLinePaths(arguments, workingDirectory));
                     });

    AppContextResult built = buildAppContextOnLargeStack(static_cast<bool>(makeInterface));
    if (!built.context) {
        printError(built.error);
        return contextFailureExitCode;
    }

    // Declared after the command table, so it goes first: every read and write queued on it has
    // finished before the table they call is destroyed.
    QThreadPool pool;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<QObject> interface;
    // Runs on the first turn of the event loop; everything it captures by reference lives in this
    // frame, which outlasts app.exec().
    QTimer::singleShot(0, &app, [&] {
        window = std::make_unique<MainWindow>();
        window->setObjectName(built.context->label);
        window->setWindowTitle(built.context->title);
        window->resize(built.context->size);
        // Queued, so quit is delivered through the event loop after the closed emission has
        // returned.
        QObject::connect(window.get(), &MainWindow::closed, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        commands.setWindow(window.get());
        window->show();
        // The interface loads once the queue below is filled; it takes the paths when it connects.
        QTimer::singleShot(0, &app, [&] { interface = makeInterface(HostContext{window.get(), &commands, &pool}); });
        commands.queueOpenPaths(commandLinePaths(QApplication::arguments(), QDir::currentPath()));
    });
    int code = app.exec();
    // Nobody waits for keyring calls or model answers any more; the interface's workers end now.
    commands.cancelBlockingWork();
    // The interface goes before the window it was built in; the pool is drained last, while the
    // command table still exists.
    interface.reset();
    window.reset();
    pool.waitForDone();
    return code;
}

} // namespace zendrel
