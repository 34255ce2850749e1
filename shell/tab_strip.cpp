/*
 * Shows a row of tab entries inside a scroll area with hidden bars. Overflow arrows and a list
 * button beside it appear while the row is wider than the view. setEntries reconciles the entry
 * widgets with the given data and reuses them by position, and the data and active index it keeps
 * drive the list menu and the keep-in-view scrolling. Clicks, wheel turns and menu choices come
 * back as activated and closeRequested signals that carry entry indices.
 */
#include "shell/tab_strip.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QMenu>
#include <QWheelEvent>

#include <algorithm>

namespace zendrel {

namespace {

// One style sheet on the strip styles every entry, keyed by object name and by the "active"
// dynamic property. A change of that property therefore needs the re-polish in updateEntry.
const char* kEntryStyle = R"(
QFrame#tabEntry { background: #232427; border: 1px solid #303237; border-bottom: none;
                  border-top-left-radius: 6px; border-top-right-radius: 6px; }
QFrame#tabEntry:hover { background: #2a2c30; }
QFrame#tabEntry[active="true"] { background: #33363c; border-color: #4a78c9; border-top: 2px solid #4a78c9; }
QLabel#tabName { color: #b9bdc4; }
QFrame#tabEntry[active="true"] QLabel#tabName { color: #ffffff; }
QLabel#tabMarker { color: #e0b341; }
QToolButton#tabClose { border: none; background: transparent; color: #8b8f97; padding: 0 3px; min-height: 0; }
QToolButton#tabClose:hover { color: #ffffff; background: #4a4d53; border-radius: 3px; }
QToolButton#tabScroll { border: none; background: transparent; color: #b9bdc4; padding: 0; min-height: 0;
                        font-size: 16px; }
QToolButton#tabScroll:hover { color: #ffffff; background: #34373c; border-radius: 3px; }
QToolButton#tabScroll:disabled { color: #4a4d53; }
QToolButton#tabScroll::menu-indicator { image: none; width: 0; }
)";

} // namespace

TabStrip::TabStrip(QWidget* parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_row(new QWidget)
    , m_layout(new QHBoxLayout(m_row))
    , m_left(new QToolButton)
    , m_right(new QToolButton)
    , m_list(new QToolButton)
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("tabStrip"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(kEntryStyle));
    m_layout->setContentsMargins(8, 5, 8, 0);
    m_layout->setSpacing(3);
    // The stretch stays last: new entries are inserted before it at their index, which keeps the
    // tabs packed to the left.
    m_layout->addStretch();
    m_scroll->setWidget(m_row);
    // The row grows to at least the viewport's width. With both bars off, scrolling comes only
    // from scrollBy and ensureWidgetVisible.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->installEventFilter(this);
    const auto setUp = [this](QToolButton* button, const char* name, const QString& text, const QString& tip) {
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setToolTip(tip);
        button->setFocusPolicy(Qt::NoFocus);
        // The arrows repeat while held; the list button opens its menu instead.
        button->setAutoRepeat(button != m_list);
        button->setFixedSize(22, 28);
        button->hide();
    };
    setUp(m_left, "tabScroll", QStringLiteral("\u2039"), QStringLiteral("Scroll tabs left"));
    setUp(m_right, "tabScroll", QStringLiteral("\u203A"), QStringLiteral("Scroll tabs right"));
    setUp(m_list, "tabScroll", QStringLiteral("\u2304"), QStringLiteral("All tabs"));
    m_list->setMenu(m_menu);
    m_list->setPopupMode(QToolButton::InstantPopup);
    connect(m_menu, &QMenu::aboutToShow, this, &TabStrip::fillMenu);
    connect(m_left, &QToolButton::clicked, this, [this] { scrollBy(-160); });
    connect(m_right, &QToolButton::clicked, this, [this] { scrollBy(160); });
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    // Both signals refresh the arrows: the range changes when the row's width changes, and the
    // value changes after any scroll.
    connect(bar, &QScrollBar::rangeChanged, this, &TabStrip::updateOverflow);
    connect(bar, &QScrollBar::valueChanged, this, &TabStrip::updateOverflow);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 4, 0);
    outer->setSpacing(0);
    // The arrows line up with the tabs, which sit on the strip's bottom edge.
    outer->addWidget(m_left, 0, Qt::AlignBottom);
    outer->addWidget(m_scroll, 1);
    outer->addWidget(m_right, 0, Qt::AlignBottom);
    outer->addWidget(m_list, 0, Qt::AlignBottom);
    setFixedHeight(36);
}

void TabStrip::setEntries(const std::vector<TabStripEntry>& entries, int active)
{
    // A new name or dirty marker changes an entry's width, which may move the active one.
    const bool unchanged = entries == m_data && active == m_active;
    // Entries that stay are updated in place: the click that led here may still be running
    // inside one of them, and the command pass that calls this runs after every gesture.
    const std::size_t kept = std::min(entries.size(), m_entries.size());
    // Entries are only added or removed at the end, so the entry at position i was made with index
    // i. Its tabIndex and close-button index therefore stay right.
    for (std::size_t i = 0; i < kept; ++i)
        updateEntry(m_entries[i], entries[i], int(i) == active);
    // Entries beyond the new count go later, for the same reason.
    for (std::size_t i = kept; i < m_entries.size(); ++i) {
        QWidget* entry = m_entries[i];
        m_layout->removeWidget(entry);
        entry->hide();
        // Without the filter, a press on the entry before its deletion can no longer emit
        // activated for a tab that is gone.
        entry->removeEventFilter(this);
        entry->deleteLater();
    }
    m_entries.resize(kept);
    for (std::size_t i = kept; i < entries.size(); ++i) {
        QWidget* entry = makeEntry(int(i));
        // Before the entry joins the strip, so the strip's style sheet first meets it as it is.
        entry->setProperty("active", int(i) == active);
        updateEntry(entry, entries[i], int(i) == active);
        m_layout->insertWidget(int(i), entry);
        entry->show();
        m_entries.push_back(entry);
    }
    m_data = entries;
    m_active = active;
    // An identical call skips the scrolling, so repeated command passes do not pull the view back
    // to the active tab after the user scrolled away.
    if (unchanged)
        return;
    keepActiveInView();
    // The row takes its new width only once its layout has run; look again then.
    QMetaObject::invokeMethod(this, [this] { keepActiveInView(); }, Qt::QueuedConnection);
}

void TabStrip::updateEntry(QWidget* entry, const TabStripEntry& data, bool active)
{
    const QString name = data.name.isEmpty() ? QStringLiteral("untitled") : data.name;
    if (auto* label = entry->findChild<QLabel*>(QStringLiteral("tabName")); label->text() != name)
        label->setText(name);
    entry->findChild<QLabel*>(QStringLiteral("tabMarker"))->setVisible(data.dirty);
    entry->setToolTip(data.tooltip);
    // A new entry arrives here already marked, so the re-polish below runs only when an existing
    // entry gains or loses the active state.
    if (entry->property("active").toBool() != active) {
        entry->setProperty("active", active);
        // The style sheet selects on the property: apply it again to the entry and its name.
        for (QWidget* w : {entry, static_cast<QWidget*>(entry->findChild<QLabel*>(QStringLiteral("tabName")))}) {
            w->style()->unpolish(w);
            w->style()->polish(w);
            // The active entry's border is thicker: the frame measures itself again on this event.
            QEvent changed(QEvent::StyleChange);
            QCoreApplication::sendEvent(w, &changed);
        }
    }
}

QRect TabStrip::visibleArea() const
{
    // The x offset is the scroll bar's value: with the row scrolled by 300 px, the area starts at
    // x 300 and is as wide as the viewport.
    return QRect(QPoint(m_scroll->horizontalScrollBar()->value(), 0), m_scroll->viewport()->size());
}

void TabStrip::scrollBy(int dx)
{
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    // QScrollBar clamps the value to its range, so scrolling past either end stops there.
    bar->setValue(bar->value() + dx);
}

void TabStrip::keepActiveInView()
{
    // Activating the layout first gives the entries their current geometry, so ensureWidgetVisible
    // measures the right rectangle. The 24 px margin keeps a little of the row beside the active
    // entry in view.
    m_layout->activate();
    if (m_active >= 0 && m_active < count())
        m_scroll->ensureWidgetVisible(m_entries[m_active], 24, 0);
    updateOverflow();
}

void TabStrip::updateOverflow()
{
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    // The maximum is above zero only when the row is wider than the viewport. The left arrow is
    // disabled at the start and the right one at the end.
    const bool overflow = bar->maximum() > 0;
    m_left->setVisible(overflow);
    m_right->setVisible(overflow);
    m_list->setVisible(overflow);
    m_left->setEnabled(bar->value() > bar->minimum());
    m_right->setEnabled(bar->value() < bar->maximum());
}

void TabStrip::fillMenu()
{
    // Rebuilt each time the menu is about to show, from the data of the last setEntries call.
    m_menu->clear();
    for (int i = 0; i < static_cast<int>(m_data.size()); ++i) {
        const TabStripEntry& data = m_data[i];
        QString text = data.name.isEmpty() ? QStringLiteral("untitled") : data.name;
        if (data.dirty)
            text += QStringLiteral("  \u25CF");
        QAction* action = m_menu->addAction(text);
        action->setToolTip(data.tooltip);
        // Only the active tab carries a mark: a box beside every name reads as a choice list.
        action->setCheckable(i == m_active);
        action->setChecked(i == m_active);
        connect(action, &QAction::triggered, this, [this, i] { emit activated(i); });
    }
}

void TabStrip::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Queued so that the check runs after the events this resize leaves pending, like the second
    // pass in setEntries.
    QMetaObject::invokeMethod(this, [this] { keepActiveInView(); }, Qt::QueuedConnection);
}

QWidget* TabStrip::makeEntry(int index)
{
    auto* entry = new QFrame;
    entry->setObjectName(QStringLiteral("tabEntry"));
    // eventFilter reads this index back when the entry is pressed; the close button below captures
    // the same index.
    entry->setProperty("tabIndex", index);
    entry->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(entry);
    layout->setContentsMargins(10, 3, 4, 3);
    layout->setSpacing(5);
    auto* name = new QLabel;
    name->setObjectName(QStringLiteral("tabName"));
    name->setTextFormat(Qt::PlainText);
    // Plain text shows names literally, and the 260 px cap keeps one long name from taking up the
    // strip.
    name->setMaximumWidth(260);
    auto* marker = new QLabel(QStringLiteral("\u25CF"));
    marker->setObjectName(QStringLiteral("tabMarker"));
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("tabClose"));
    close->setText(QStringLiteral("\u2715"));
    close->setToolTip(QStringLiteral("Close tab"));
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QToolButton::clicked, this, [this, index] { emit closeRequested(index); });
    layout->addWidget(name);
    layout->addWidget(marker);
    layout->addWidget(close);
    entry->installEventFilter(this);
    return entry;
}

bool TabStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        // Either wheel direction moves along the row of tabs.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        const int steps = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        // angleDelta is in eighths of a degree, so a 120-unit notch scrolls 90 px. A positive
        // delta scrolls toward the first tab, and consuming the event keeps the scroll area from
        // handling it too.
        scrollBy(-steps * 3 / 4);
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            // A left press is consumed and switches to the index stored on the watched widget.
            emit activated(watched->property("tabIndex").toInt());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zendrel

