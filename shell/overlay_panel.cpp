#include "shell/overlay_panel.h"

#include <QPushButton>

#include <QLabel>

#include <QHBoxLayout>

#include "shell/theme.h"

#include <QEvent>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace zendrel {

OverlayPanel::OverlayPanel(QWidget* window)
    : QWidget(window)
    , m_box(new QFrame(this))
    , m_boxLayout(new QVBoxLayout(m_box))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(chromeStyleSheet());
    m_box->setObjectName(QStringLiteral("overlayBox"));
    m_box->setStyleSheet(QStringLiteral(
        "QFrame#overlayBox { background: #25272b; border: 1px solid #3d4046; border-radius: 8px; }"));
    m_boxLayout->setContentsMargins(22, 18, 22, 18);
    m_boxLayout->setSpacing(12);
    auto* grid = new QGridLayout(this);
    grid->addWidget(m_box, 0, 0, Qt::AlignCenter);
    setGeometry(window->rect());
    window->installEventFilter(this);
    raise();
}

bool OverlayPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void OverlayPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 140));
}

void OverlayPanel::mousePressEvent(QMouseEvent* event)
{
    if (!m_box->geometry().contains(event->position().toPoint()))
        emit outsideClicked();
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
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(this, &OverlayPanel::outsideClicked, this, &QWidget::close);
}

} // namespace zendrel
