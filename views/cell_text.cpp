/*
 * Lays out a cell's text once with QTextLayout so that measuring and painting use the same lines.
 * The constructor turns breaks into layout separators and breaks lines at the cell width up to
 * maxLines. When text remains after that, it marks the text cut and elides everything from the
 * last kept line on into one string. draw then paints the whole lines from the layout and replaces
 * the last kept line with that elided string.
 */
#include "views/cell_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace zendrel {

namespace {

// Line breaks become the layout's own separator; tabs show as a space.
QString layoutText(const QString& text)
{
    QString out = text;
    // "\r\n" is replaced before the per-character pass so that it becomes one separator, not two.
    out.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    for (QChar& c : out) {
        if (c == u'\n' || c == u'\r')
            c = QChar::LineSeparator;
        else if (c == u'\t')
            c = u' ';
    }
    return out;
}

} // namespace

bool CellText::fitsOneLine(const QString& text, const QFont& font, int width)
{
    for (QChar c : text)
        if (c == u'\n' || c == u'\r')
            return false;
    return QFontMetricsF(font).horizontalAdvance(text) <= width;
}

CellText::CellText(const QString& text, const QFont& font, int width, int maxLines)
    : m_font(font), m_width(std::max(1, width)), m_layout(layoutText(text), font)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout.setTextOption(option);
    m_layout.setCacheEnabled(true);
    m_layout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = m_layout.createLine();
        if (!line.isValid())
            break;
        // The line after the limit is created but never positioned; its existence alone sets
        // m_cut. With maxLines 2 and three lines of text, two are kept and the third cuts.
        if (m_kept == maxLines) {
            m_cut = true;
            break;
        }
        line.setLineWidth(m_width);
        line.setPosition(QPointF(0, y));
        y += line.height();
        ++m_kept;
    }
    m_layout.endLayout();
    m_height = int(std::ceil(y));
    // maxLines 0 cuts with no kept line, so there is nothing to elide.
    if (m_cut && m_kept > 0) {
        // The last kept line takes the rest of the text, cut with "…".
        const QTextLine last = m_layout.lineAt(m_kept - 1);
        QString rest = m_layout.text().mid(last.textStart());
        rest.replace(QChar::LineSeparator, u' ');
        // Elided, it ends in "…" anyway; whole, the mark says that lines were left out.
        m_lastLine = QFontMetricsF(font).elidedText(rest + QChar(0x2026), Qt::ElideRight, m_width);
    }
}

void CellText::draw(QPainter& painter, const QPointF& topLeft, const QColor& color) const
{
    painter.setPen(color);
    painter.setFont(m_font);
    // When cut, the last kept line is not drawn from the layout but from m_lastLine below.
    const int whole = m_cut ? m_kept - 1 : m_kept;
    for (int i = 0; i < whole; ++i)
        m_layout.lineAt(i).draw(&painter, topLeft);
    if (m_cut && m_kept > 0) {
        const QTextLine last = m_layout.lineAt(m_kept - 1);
        const QPointF at = topLeft + QPointF(0, last.y());
        // TextSingleLine keeps the elided string inside the last line's height.
        painter.drawText(QRectF(at, QSizeF(m_width, last.height())), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         m_lastLine);
    }
}

} // namespace zendrel
