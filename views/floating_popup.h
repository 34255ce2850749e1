#pragma once
// The base of the panels that float over a window's contents (the column filter menu, the profile
// tooltip, the context menu, the query help popover): a child of the window drawn above its other
// children, placed at least 4 pixels inside the window, and closed by
//   - a pointer press outside it (not on its anchor, which handles its own presses), counted only
//     from the next turn of the event loop, so the press that opened it never closes it;
//   - Escape, which it consumes;
//   - scrolling anywhere in the window outside it (views call closeForScroll);
//   - a tab change (the shell calls closeAll);
//   - the end of its owner, the view or bar that opened it (it is deleted with it).
// Closing hides it (and deletes it when Qt::WA_DeleteOnClose is set) and emits `closed`.

#include <QAccessible>
#include <QFrame>
#include <QPointer>

namespace zendrel {

class FloatingPopup : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMargin = 4;

    // A popup over the window of `owner`, read by assistive technology with `role` and `name`.
    FloatingPopup(QWidget* owner, QAccessible::Role role, const QString& name);
    ~FloatingPopup() override;

    QWidget* owner() const { return m_owner; }
    QAccessible::Role accessibleRole() const { return m_role; }
    // A widget whose presses do not close the popup (the button that toggles it).
    void setAnchor(QWidget* anchor) { m_anchor = anchor; }

    // Shows the popup at its size hint with its top-left corner at `globalPos`, pulled back inside
    // the window.
    void popupAt(const QPoint& globalPos);
    // Shows it `gap` pixels under `globalAnchor` with their left edges aligned; when it would pass
    // the window's bottom edge and `aboveWhenNoRoom`, `gap` pixels above the anchor instead.
    void popupBelow(const QRect& globalAnchor, int gap, bool aboveWhenNoRoom = false);

    // Closes every popup over `window` (a tab change).
    static void closeAll(QWidget* window);
    // Something scrolled at `scrolled`: the popups of its window that do not hold it close.
    static void closeForScroll(QWidget* scrolled);

    // The top-left corner in `area` for a popup of `size` wanted at `wanted`: at least `margin`
    // inside every edge, the left and top edges first when it does not fit.
    static QPoint placedInside(const QRect& area, const QSize& size, QPoint wanted, int margin = kMargin);

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showAt(const QPoint& windowPos);

    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_anchor;
    QAccessible::Role m_role;
    bool m_armed = false; // the closing triggers act (from the turn after opening)
    bool m_filtering = false;
};

} // namespace zendrel
