#include "shell/tab_strip.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace zendrel {

namespace {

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
)";

} // namespace

TabStrip::TabStrip(QWidget* parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_row(new QWidget)
    , m_layout(new QHBoxLayout(m_row))
{
    setObjectName(QStringLiteral("tabStrip"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QString::fromLatin1(kEntryStyle));
    m_layout->setContentsMargins(8, 5, 8, 0);
    m_layout->setSpacing(3);
    m_layout->addStretch();
    m_scroll->setWidget(m_row);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);
    setFixedHeight(36);
}

void TabStrip::setEntries(const std::vector<TabStripEntry>& entries, int active)
{
    // Deferred: the click that led here may still be running inside one of these entries.
    for (QWidget* entry : m_entries) {
        m_layout->removeWidget(entry);
        entry->hide();
        entry->removeEventFilter(this);
        entry->deleteLater();
    }
    m_entries.clear();
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        QWidget* entry = makeEntry(entries[i], i, i == active);
        m_layout->insertWidget(i, entry);
        entry->show();
        m_entries.push_back(entry);
    }
    if (active >= 0 && active < count())
        m_scroll->ensureWidgetVisible(m_entries[active], 0, 0);
}

QWidget* TabStrip::makeEntry(const TabStripEntry& data, int index, bool active)
{
    auto* entry = new QFrame;
    entry->setObjectName(QStringLiteral("tabEntry"));
    entry->setProperty("active", active);
    entry->setProperty("tabIndex", index);
    entry->setToolTip(data.tooltip);
    entry->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(entry);
    layout->setContentsMargins(10, 3, 4, 3);
    layout->setSpacing(5);
    auto* name = new QLabel(data.name.isEmpty() ? QStringLiteral("untitled") : data.name);
    name->setObjectName(QStringLiteral("tabName"));
    name->setTextFormat(Qt::PlainText);
    name->setMaximumWidth(260);
    auto* marker = new QLabel(QStringLiteral("\u25CF"));
    marker->setObjectName(QStringLiteral("tabMarker"));
    marker->setVisible(data.dirty);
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
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            emit activated(watched->property("tabIndex").toInt());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace zendrel

