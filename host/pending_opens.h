#pragma once
// The host-wide queue of paths waiting to be opened, and the rule for openable paths.

#include <QMutex>
#include <QStringList>

namespace zendrel {

// True when `path`, with ASCII letters lowered, ends in .json, .jsonl, .ndjson or .log.
bool isOpenablePath(const QString& path);
// The openable paths of `arguments`, in order (the caller drops the program path first).
QStringList openablePaths(const QStringList& arguments);
// The paths with each relative one made absolute against `workingDirectory`, the folder the
// launch that named them ran in (the file commands accept absolute paths only).
QStringList resolvedAgainst(const QStringList& paths, const QString& workingDirectory);
// True when `text` ends in `suffix` (lower-case ASCII) ignoring the case of ASCII letters only.
bool endsWithAsciiCaseless(const QString& text, QLatin1StringView suffix);

// Appended at the end, handed out and emptied at once; no size limit, no duplicate removal.
class PendingOpens {
public:
    void append(const QStringList& paths);
    QStringList take();

private:
    QMutex m_lock;
    QStringList m_paths;
};

} // namespace zendrel
