/*
 * Owns the tab records in strip order and keeps the active index separately, so adding or removing
 * a tab never moves it. Lookups go by id through a linear scan, or by the canonical path that
 * findDocument derives from any spelling.
 */
#include "shell/tab_manager.h"

#include <QDir>
#include <QFileInfo>

namespace zendrel {

QString canonicalFilePath(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist. A new or vanished file then falls
    // back to its absolute path with "." and ".." removed.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

DocumentTab* TabManager::byId(TabId id) const
{
    const int index = indexOf(id);
    return index >= 0 ? m_tabs[std::size_t(index)].get() : nullptr;
}

int TabManager::indexOf(TabId id) const
{
    for (int i = 0; i < count(); ++i)
        if (m_tabs[std::size_t(i)]->id == id)
            return i;
    return -1;
}

int TabManager::findDocument(const QString& absPath) const
{
    const int open = findAny(canonicalFilePath(absPath));
    // A tab showing a read error is read again, not focused.
    return open >= 0 && !m_tabs[std::size_t(open)]->parseError ? open : -1;
}

int TabManager::findAny(const QString& canonicalPath) const
{
    if (canonicalPath.isEmpty())
        return -1;
    for (int i = 0; i < count(); ++i)
        if (m_tabs[std::size_t(i)]->canonicalPath == canonicalPath)
            return i;
    return -1;
}

int TabManager::append(std::unique_ptr<DocumentTab> tab)
{
    m_tabs.push_back(std::move(tab));
    return count() - 1;
}

std::unique_ptr<DocumentTab> TabManager::replace(int index, std::unique_ptr<DocumentTab> tab)
{
    // After the swap, `tab` holds the old record, which goes back to the caller.
    std::swap(m_tabs.at(std::size_t(index)), tab);
    return tab;
}

std::unique_ptr<DocumentTab> TabManager::take(int index)
{
    std::unique_ptr<DocumentTab> taken = std::move(m_tabs.at(std::size_t(index)));
    // Tabs after `index` move down by one, so the active index and any stored index past it stay
    // stale until the caller resets them.
    m_tabs.erase(m_tabs.begin() + index);
    return taken;
}

bool TabManager::anyDirty() const
{
    for (const auto& tab : m_tabs)
        if (tab->isDirty())
            return true;
    return false;
}

QStringList TabManager::dirtyNames() const
{
    QStringList names;
    for (const auto& tab : m_tabs)
        if (tab->isDirty())
            names << tab->fileName;
    return names;
}

} // namespace zendrel
