#pragma once
// What the host gives the interface when it loads it into the main window.

#include <QObject>

class QThreadPool;

#include <functional>
#include <memory>

namespace zendrel {

class CommandTable;
class MainWindow;

struct HostContext {
    MainWindow* window = nullptr;     // the main window; the interface fills its central widget
    CommandTable* commands = nullptr; // the command table; outlives the interface
    // The host's pool for reads and writes off the GUI thread; the host waits for it before the
    // command table goes. None: the application's global pool.
    QThreadPool* pool = nullptr;
};

// Builds the interface inside context.window. Runs on the GUI thread once the event loop has
// started, after the command-line paths were queued; the interface must finish by calling
// connectShell(). The host keeps the returned object alive until the window has closed.
using InterfaceFactory = std::function<std::unique_ptr<QObject>(const HostContext& context)>;

} // namespace zendrel
