#pragma once
// The application as the host starts it: the shell with the document views registered for their
// view modes and the features installed.

#include "host/host_context.h"

#include <QObject>

#include <memory>

namespace zendrel {

class ApplicationShell;

// Registers the factories of the grid, tree and flat views with `shell`.
void registerViews(ApplicationShell& shell);
// Installs the features (editing and saving) into `shell`, which owns them.
void installFeatures(ApplicationShell& shell);
// Both; call before the shell connects to the host.
void installApplication(ApplicationShell& shell);

// The host's interface factory: builds the shell into context.window, installs the application
// and connects it.
std::unique_ptr<QObject> createApplication(const HostContext& context);

} // namespace zendrel
