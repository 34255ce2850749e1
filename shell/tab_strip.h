#pragma once
// The tab strip: one entry per tab with its name, tooltip, dirty marker "●" and close button
// "✕"; the active entry is highlighted. A click on an entry switches to it.

#include <QString>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QScrollArea;

namespace zendrel {

struct TabStripEntry {
    QString name;
    QString tooltip;
    bool dirty = false;
};

class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);

    // Rebuilds the entries; `active` is -1 for none.
    void setEntries(const std::vector<TabStripEntry>& entries, int active);

    int count() const { return static_cast<int>(m_entries.size()); }
    // The entry widget at `index`, whose children are the "tabName", "tabMarker" and "tabClose" parts.
    QWidget* entry(int index) const { return m_entries.at(index); }

signals:
    void activated(int index);
    void closeRequested(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeEntry(const TabStripEntry& data, int index, bool active);

    QScrollArea* m_scroll;
    QWidget* m_row;
    QHBoxLayout* m_layout;
    std::vector<QWidget*> m_entries;
};

} // namespace zendrel
