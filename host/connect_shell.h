#pragma once
// The interface side of the host connection: drop hook, pending-open listener, menu, close
// guard, then the first take of the queued paths.

#include "host/host_context.h"
#include "host/shell_hooks.h"

#include <QString>
#include <QStringList>

namespace zendrel {

// True when `path` ends in .json, .jsonl, .ndjson or .log (any case) or its last component
// has no "." (files without an extension may be dropped).
bool isDroppablePath(const QString& path);
QStringList droppablePaths(const QStringList& paths);

// Connects the shell's hooks to the host in the fixed order and answers the title setter.
// Call once, as the interface's last start-up step.
TitleSetter connectShell(const HostContext& context, const ShellHooks& hooks);

} // namespace zendrel
