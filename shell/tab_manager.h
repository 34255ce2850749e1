#pragma once
// The open tabs in strip order and which one is active: each tab's record is the one place its
// state lives, whether it is active or not. Looks tabs up by id (answers that arrive late) and
// by file (one tab per file, whatever the spelling of its path).

#include "shell/document_tab.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace zendrel {

// One text per file whatever the spelling: links and "." / ".." resolved where the file exists.
QString canonicalFilePath(const QString& path);

class TabManager {
public:
    int count() const { return static_cast<int>(m_tabs.size()); }
    bool empty() const { return m_tabs.empty(); }
    DocumentTab& at(int index) const { return *m_tabs.at(std::size_t(index)); }
    int activeIndex() const { return m_active; }
    DocumentTab* active() const { return m_active >= 0 ? m_tabs[std::size_t(m_active)].get() : nullptr; }
    // -1 for none.
    void setActive(int index) { m_active = index; }
    // The state the shell shows: the active tab's record, or the empty state when none is open.
    TabState& activeState() { return m_active >= 0 ? *m_tabs[std::size_t(m_active)] : m_noTab; }
    const TabState& activeState() const { return m_active >= 0 ? *m_tabs[std::size_t(m_active)] : m_noTab; }
    // Forgets what the empty state held (all tabs closed).
    void resetEmptyState() { m_noTab = TabState{}; }

    // A new id, never given before.
    TabId nextId() { return ++m_lastId; }
    // The open tab with this id, or null once it was closed; its index, or -1.
    DocumentTab* byId(TabId id) const;
    int indexOf(TabId id) const;
    // The document tab (not an error tab) open on this file under any spelling of its path, or -1.
    int findDocument(const QString& absPath) const;
    // Any tab open on this file, error tabs included, or -1.
    int findAny(const QString& canonicalPath) const;

    // Adds a tab at the end and returns its index.
    int append(std::unique_ptr<DocumentTab> tab);
    // Puts `tab` in the place of the tab at `index`, which is returned.
    std::unique_ptr<DocumentTab> replace(int index, std::unique_ptr<DocumentTab> tab);
    // Takes the tab at `index` out of the list; the active index is the caller's to set.
    std::unique_ptr<DocumentTab> take(int index);

    bool anyDirty() const;
    QStringList dirtyNames() const;

    auto begin() const { return m_tabs.begin(); }
    auto end() const { return m_tabs.end(); }

private:
    std::vector<std::unique_ptr<DocumentTab>> m_tabs;
    int m_active = -1;
    TabId m_lastId = 0;
    TabState m_noTab;
};

} // namespace zendrel
