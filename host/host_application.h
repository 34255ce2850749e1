#pragma once
// The host process start-up: single instance, pending opens, command table, application
// context, main window, the interface and the command-line paths, then the event loop.

#include "host/host_context.h"

#include <QSize>
#include <QString>

#include <optional>

namespace zendrel {

// The main window's configuration, built once on the context thread.
struct AppContext {
    QString label;
    QString title;
    QSize size;
};

// Builds the context on a thread with an 8 MiB stack and waits for it. Fails with a message
// when the thread cannot be created or the context cannot be built.
struct AppContextResult {
    std::optional<AppContext> context;
    QString error;
    bool threadFailed = false;
};
AppContextResult buildAppContextOnLargeStack(bool haveInterface);

// Runs the application and answers the process exit code. A second launch forwards its
// arguments to the first copy and answers 0 at once. `argc`/`argv` as given to main().
int runHost(int& argc, char** argv, const InterfaceFactory& makeInterface);

} // namespace zendrel
