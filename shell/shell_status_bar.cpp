/*
 * Lays out a status bar of three fields side by side: two eliding labels and a plain,
 * right-aligned count. ElidingLabel keeps the whole text, shows it as a tooltip, and re-elides it
 * to the width of its contents rect on each new text or resize. Its size hint asks for the full
 * width, yet it may shrink to zero, so the layout's stretch factors decide each field's share.
 */
#include "shell/shell_status_bar.h"

#include <QFontDatabase>
#include <QHBoxLayout>

namespace zendrel {

ElidingLabel::ElidingLabel(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setMinimumWidth(0);
    // Ignored horizontally, so the layout assigns width by stretch and refit elides the text to
    // whatever width results.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidingLabel::setFullText(const QString& text)
{
    m_full = text;
    setToolTip(text);
    refit();
    updateGeometry();
}

QSize ElidingLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    return {fontMetrics().horizontalAdvance(m_full) + m.left() + m.right() + 2, QLabel::sizeHint().height()};
}

QSize ElidingLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    refit();
}

void ElidingLabel::refit()
{
    const int room = contentsRect().width();
    // A label not yet laid out (width 0 or less) holds the full text until its first resize elides
    // it.
    setText(room > 0 ? fontMetrics().elidedText(m_full, Qt::ElideRight, room) : m_full);
}

ShellStatusBar::ShellStatusBar(QWidget* parent)
    : QWidget(parent)
    , m_info(new ElidingLabel)
    , m_path(new ElidingLabel)
    , m_count(new QLabel)
{
    setObjectName(QStringLiteral("statusBar"));
    setAttribute(Qt::WA_StyledBackground);
    m_info->setObjectName(QStringLiteral("statusInfo"));
    m_path->setObjectName(QStringLiteral("statusPath"));
    m_count->setObjectName(QStringLiteral("statusCount"));
    m_count->setTextFormat(Qt::PlainText);
    m_path->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_info->setProperty("muted", true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 3, 10, 3);
    layout->setSpacing(18);
    // The notice after Expand all is the longest text here: it gets the widest share.
    layout->addWidget(m_info, 5);
    layout->addWidget(m_path, 4);
    layout->addWidget(m_count, 2);
    setFixedHeight(24);
}

void ShellStatusBar::setFields(const QString& info, const QString& path, const QString& count)
{
    m_info->setFullText(info);
    m_path->setFullText(path);
    m_count->setText(count);
}

} // namespace zendrel
