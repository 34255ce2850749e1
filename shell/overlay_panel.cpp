/*
 * Implements the layer that dialogs derive from: a full-window child widget that paints a
 * translucent black wash and centres a framed box. An event filter on the window keeps the layer
 * the window's size. An application-wide filter pulls focus back into the box when a widget
 * beneath gains it. A global counter stamped by open ranks the layers, so only the most recently
 * opened visible one reclaims focus. Subclasses fill boxLayout and may call addCloseRow.
 */
#include "shell/overlay_panel.h"

#include "shell/theme.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace zendrel {

namespace {

// Layers opened later lie on top; the counter orders them.
quint64 g_openedLayers = 0;

} // namespace

OverlayPanel::OverlayPanel(QWidget* window)
    : QWidget(window)
    , m_box(new QFrame(this))
    , m_boxLayout(new QVBoxLayout(m_box))
{
    // Every close path, including the Close button and an outside click, also deletes the layer.
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(chromeStyleSheet());
    m_box->setObjectName(QStringLiteral("overlayBox"));
    m_box->setStyleSheet(QStringLiteral(
        "QFrame#overlayBox { background: #25272b; border: 1px solid #3d4046; border-radius: 8px; }"));
    m_boxLayout->setContentsMargins(22, 18, 22, 18);
    m_boxLayout->setSpacing(12);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_box, 0, 0, Qt::AlignCenter);
    // Starts covering the whole window; the filter on the window keeps it in step with later
    // resizes.
    setGeometry(window->rect());
    window->installEventFilter(this);
    // The application-wide filter sees focus events of every widget, which the focus guard in
    // eventFilter needs; the destructor removes it.
    qApp->installEventFilter(this);
    raise();
}

OverlayPanel::~OverlayPanel()
{
    qApp->removeEventFilter(this);
}

void OverlayPanel::open()
{
    // Stamped on every open, so reopening a layer moves it above the others.
    m_order = ++g_openedLayers;
    show();
    raise();
    if (m_initialFocus)
        m_initialFocus->setFocus(Qt::OtherFocusReason);
}

bool OverlayPanel::isTopmost() const
{
    if (!parentWidget())
        return true;
    // Only visible sibling layers on the same parent count; a hidden layer with a higher stamp
    // does not block this one.
    for (const OverlayPanel* other : parentWidget()->findChildren<OverlayPanel*>(Qt::FindDirectChildrenOnly))
        if (other != this && other->isVisible() && other->m_order > m_order)
            return false;
    return true;
}

QList<QWidget*> OverlayPanel::focusChain() const
{
    QList<QWidget*> chain;
    // Candidates are descendants of the box that are shown within this layer, enabled, and accept
    // Tab focus.
    for (QWidget* w : m_box->findChildren<QWidget*>())
        if (w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            chain.append(w);
    return chain;
}

bool OverlayPanel::focusNextPrevChild(bool next)
{
    // Tab and Shift+Tab cycle through the box's controls and never leave it.
    const QList<QWidget*> chain = focusChain();
    if (chain.isEmpty())
        return true;
    qsizetype at = chain.indexOf(QApplication::focusWidget());
    // Focus outside the chain lands on the first control; otherwise it steps and wraps. For
    // example, with 3 controls, Shift+Tab from index 0 gives (0 + 2) % 3 = 2, the last control.
    at = at < 0 ? 0 : (at + (next ? 1 : chain.size() - 1)) % chain.size();
    chain[at]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool OverlayPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // Something under the layer took the focus (a tab switch, an editor): take it back.
    if (event->type() == QEvent::FocusIn && isVisible() && isTopmost()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        // Ignores the layer itself, its own descendants, and widgets in other top-level windows.
        if (widget && widget != this && !isAncestorOf(widget) && widget->window() == window()) {
            const QList<QWidget*> chain = focusChain();
            QWidget* target = m_initialFocus ? m_initialFocus.data() : (chain.isEmpty() ? nullptr : chain.first());
            if (target)
                QMetaObject::invokeMethod(target, [target] { target->setFocus(Qt::OtherFocusReason); }, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayPanel::keyPressEvent(QKeyEvent* event)
{
    if (m_closesOnEscape && event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void OverlayPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Alpha 140 of 255 dims the window beneath while leaving it visible.
    painter.fillRect(rect(), QColor(0, 0, 0, 140));
}

void OverlayPanel::mousePressEvent(QMouseEvent* event)
{
    // The event position is in this widget's coordinates, the same space as the geometry of the
    // box, which is a direct child.
    if (!m_box->geometry().contains(event->position().toPoint()))
        emit outsideClicked();
    // Every press is accepted, so none reaches the window beneath the layer.
    event->accept();
}

QLabel* OverlayPanel::makeTitle(const QString& text)
{
    auto* title = new QLabel(text);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 600;"));
    return title;
}

void OverlayPanel::addCloseRow(QPushButton* close)
{
    close->setProperty("primary", true);
    close->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    m_boxLayout->addLayout(buttons);
    // Escape closes the layer only after a close row exists; before that, keyPressEvent passes
    // Escape on.
    m_closesOnEscape = true;
    setInitialFocus(close);
    // The button and an outside click both close the layer, and the layer is then deleted because
    // of WA_DeleteOnClose.
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(this, &OverlayPanel::outsideClicked, this, &QWidget::close);
}

} // namespace zendrel
