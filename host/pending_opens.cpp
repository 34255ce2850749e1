/*
 * Decides which command-line paths the host should open, turns relative paths into absolute ones,
 * and queues them behind a mutex. The queue's append and take can be called from different
 * threads.
 */
#include "host/pending_opens.h"

#include <QDir>

#include <QMutexLocker>

namespace zendrel {

namespace {

// Only A to Z are lowered; accented or other non-ASCII letters are left as they are.
QChar asciiLower(QChar c)
{
    return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + (u'a' - u'A')) : c;
}

const QLatin1StringView openableSuffixes[] = {
    QLatin1StringView(".json"), QLatin1StringView(".jsonl"),
    QLatin1StringView(".ndjson"), QLatin1StringView(".log"),
};

} // namespace

bool endsWithAsciiCaseless(const QString& text, QLatin1StringView suffix)
{
    if (text.size() < suffix.size())
        return false;
    qsizetype offset = text.size() - suffix.size();
    for (qsizetype i = 0; i < suffix.size(); ++i) {
        // The suffix character is not lowered, so only a lower-case suffix can match: for example,
        // "DATA.JSON" lowered at offset 4 matches ".json".
        if (asciiLower(text[offset + i]) != QChar(suffix[i]))
            return false;
    }
    return true;
}

bool isOpenablePath(const QString& path)
{
    for (QLatin1StringView suffix : openableSuffixes) {
        if (endsWithAsciiCaseless(path, suffix))
            return true;
    }
    return false;
}

QStringList openablePaths(const QStringList& arguments)
{
    QStringList paths;
    for (const QString& argument : arguments) {
        if (isOpenablePath(argument))
            paths.append(argument);
    }
    return paths;
}

void PendingOpens::append(const QStringList& paths)
{
    QMutexLocker locker(&m_lock);
    m_paths.append(paths);
}

QStringList PendingOpens::take()
{
    QMutexLocker locker(&m_lock);
    // Hands out the whole list and empties it under one lock, so no append can fall between the
    // read and the clear.
    return std::exchange(m_paths, {});
}

QStringList resolvedAgainst(const QStringList& paths, const QString& workingDirectory)
{
    QStringList resolved;
    resolved.reserve(paths.size());
    const QDir base(workingDirectory);
    for (const QString& path : paths)
        resolved << (QDir::isRelativePath(path) ? QDir::cleanPath(base.absoluteFilePath(path)) : path);
    return resolved;
}

} // namespace zendrel
