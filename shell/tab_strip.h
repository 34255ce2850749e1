#pragma once
// The tab strip: one entry per tab with its name, tooltip, dirty marker "●" and close button
// "✕"; the active entry is highlighted and kept in view. A click on an entry switches to it.
// When the entries are wider than the strip, the wheel and the "‹" / "›" buttons scroll them
// and the "⌄" button lists every tab.

#include <QString>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QMenu;
class QScrollArea;
class QToolButton;

namespace zendrel {

struct TabStripEntry {
    QString name;
    QString tooltip;
    bool dirty = false;
    bool operator==(const TabStripEntry&) const = default;
};

class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);

    // Shows these entries, updating the ones already there in place; `active` is -1 for none.
    void setEntries(const std::vector<TabStripEntry>& entries, int active);

    int count() const { return static_cast<int>(m_entries.size()); }
    // The entry widget at `index`, whose children are the "tabName", "tabMarker" and "tabClose" parts.
    QWidget* entry(int index) const { return m_entries.at(index); }
    // The part of the entries row in view, in the row's coordinates.
    QRect visibleArea() const;
    QToolButton* scrollLeftButton() const { return m_left; }
    QToolButton* scrollRightButton() const { return m_right; }
    QToolButton* listButton() const { return m_list; }
    // The menu the list button shows: one action per tab, the active one checked.
    QMenu* listMenu() const { return m_menu; }

signals:
    void activated(int index);
    void closeRequested(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* makeEntry(int index);
    static void updateEntry(QWidget* entry, const TabStripEntry& data, bool active);
    void scrollBy(int dx);
    void keepActiveInView();
    void updateOverflow();
    void fillMenu();

    QScrollArea* m_scroll;
    QWidget* m_row;
    QHBoxLayout* m_layout;
    QToolButton* m_left;
    QToolButton* m_right;
    QToolButton* m_list;
    QMenu* m_menu;
    std::vector<QWidget*> m_entries;
    std::vector<TabStripEntry> m_data;
    int m_active = -1;
};

} // namespace zendrel
