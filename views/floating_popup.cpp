/*
 * Implements the floating panels declared in the header. The constructor parents the popup to its
 * owner's top-level window and ties its life to the owner. popupAt and popupBelow size it to its
 * hint, map the wanted point into window coordinates and clamp it with placedInside before showAt
 * shows it. showAt installs an application-wide event filter and arms it one event-loop turn
 * later, after which eventFilter closes the popup on outside presses and on Escape. An explicit
 * hide removes the filter, disarms it, hands focus back to the owner and emits closed.
 */
#include "views/floating_popup.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <mutex>

namespace zendrel {

namespace {

// Gives each FloatingPopup an accessibility interface carrying its own role; for any other object
// it returns null, leaving it to other factories.
QAccessibleInterface* floatingPopupFactory(const QString&, QObject* object)
{
    if (auto* popup = qobject_cast<FloatingPopup*>(object))
        return new QAccessibleWidget(popup, popup->accessibleRole());
    return nullptr;
}

bool isEscape(QEvent* event)
{
    // Called only for KeyPress and ShortcutOverride events, both of which are QKeyEvent, so the
    // cast holds.
    return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
}

} // namespace

FloatingPopup::FloatingPopup(QWidget* owner, QAccessible::Role role, const QString& name)
    : QFrame(owner->window()), m_owner(owner), m_role(role)
{
    // The factory is installed once per process, however many popups are built.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(floatingPopupFactory); });
    setAccessibleName(name);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    // A new popup starts hidden; in this file only showAt shows it.
    hide();
    // It belongs to what opened it: a tab closing takes its views' popups along.
    connect(owner, &QObject::destroyed, this, [this] {
        hide();
        // Deletion is deferred because this runs inside the owner's destruction signal.
        deleteLater();
    });
}

FloatingPopup::~FloatingPopup()
{
    if (m_filtering)
        qApp->removeEventFilter(this);
}

void FloatingPopup::popupAt(const QPoint& globalPos)
{
    // adjustSize comes first so size() is the hint that placedInside clamps.
    adjustSize();
    QWidget* area = parentWidget();
    showAt(placedInside(area->rect(), size(), area->mapFromGlobal(globalPos)));
}

void FloatingPopup::popupBelow(const QRect& globalAnchor, int gap, bool aboveWhenNoRoom)
{
    adjustSize();
    QWidget* area = parentWidget();
    const QRect anchor(area->mapFromGlobal(globalAnchor.topLeft()), globalAnchor.size());
    // QRect::bottom() is inclusive, so bottom() + 1 is the first row under the anchor.
    QPoint pos(anchor.left(), anchor.bottom() + 1 + gap);
    // Example: area height 600, popup height 200, anchor bottom 450, gap 4 gives y 455, and 655 >
    // 596, so it moves to anchor top − 4 − 200.
    if (aboveWhenNoRoom && pos.y() + height() > area->height() - kMargin)
        pos.setY(anchor.top() - gap - height());
    showAt(placedInside(area->rect(), size(), pos));
}

QPoint FloatingPopup::placedInside(const QRect& area, const QSize& size, QPoint wanted, int margin)
{
    // Example: area x from 0 to 799, width 300, margin 4, wanted x 600 gives min(600, 496) = 496.
    // The max runs after the min, so an oversized popup keeps its left and top edges at the
    // margin.
    const int x = std::min(wanted.x(), area.right() + 1 - margin - size.width());
    const int y = std::min(wanted.y(), area.bottom() + 1 - margin - size.height());
    return {std::max(x, area.left() + margin), std::max(y, area.top() + margin)};
}

void FloatingPopup::showAt(const QPoint& windowPos)
{
    move(windowPos);
    raise();
    show();
    // The filter is installed once per showing; hideEvent takes it off.
    if (!m_filtering) {
        qApp->installEventFilter(this);
        m_filtering = true;
    }
    // The press (or key) that opened it is still being delivered: the triggers act from the
    // next turn of the event loop.
    m_armed = false;
    // If the popup closed during that same turn, it stays disarmed.
    QTimer::singleShot(0, this, [this] { m_armed = isVisible(); });
}

void FloatingPopup::closeAll(QWidget* window)
{
    if (!window)
        return;
    for (FloatingPopup* popup : window->window()->findChildren<FloatingPopup*>(Qt::FindDirectChildrenOnly)) {
        if (popup->isVisible())
            popup->close();
    }
}

void FloatingPopup::closeForScroll(QWidget* scrolled)
{
    if (!scrolled)
        return;
    for (FloatingPopup* popup : scrolled->window()->findChildren<FloatingPopup*>(Qt::FindDirectChildrenOnly)) {
        // Scrolling its own list leaves it open.
        if (popup->isVisible() && popup != scrolled && !popup->isAncestorOf(scrolled))
            popup->close();
    }
}

bool FloatingPopup::eventFilter(QObject* watched, QEvent* event)
{
    // While it is disarmed or hidden, every event passes untouched.
    if (!m_armed || !isVisible())
        return false;
    const auto* target = qobject_cast<QWidget*>(watched);
    // Events for widgets of other top-level windows are ignored.
    if (!target || target->window() != window())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        const bool inside = rect().contains(mapFromGlobal(global));
        const bool onAnchor = m_anchor && m_anchor->isVisible() && m_anchor->rect().contains(m_anchor->mapFromGlobal(global));
        if (!inside && !onAnchor)
            close();
        return false; // the press still reaches what it landed on
    }
    case QEvent::ShortcutOverride:
        // Escape is the popup's, not a shortcut's: ask for the key press.
        if (isEscape(event)) {
            // Accepting ShortcutOverride makes Qt deliver Escape as a KeyPress to the focus widget
            // instead of firing a shortcut.
            event->accept();
            return true;
        }
        return false;
    case QEvent::KeyPress:
        if (!isEscape(event))
            return false;
        close();
        return true;
    default: return false;
    }
}

void FloatingPopup::hideEvent(QHideEvent* event)
{
    // Hidden with its window (minimised): it shows again with it, still open.
    if (!isHidden()) {
        QFrame::hideEvent(event);
        return;
    }
    if (m_filtering) {
        qApp->removeEventFilter(this);
        m_filtering = false;
    }
    m_armed = false;
    // The keyboard focus does not stay on a hidden panel.
    if (isAncestorOf(QApplication::focusWidget()) && m_owner)
        m_owner->setFocus();
    QFrame::hideEvent(event);
    // closed is emitted only on an explicit hide, after the filter is gone.
    emit closed();
}

} // namespace zendrel
