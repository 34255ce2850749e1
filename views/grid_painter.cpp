/*
 * Paints a display list of positioned boxes onto a QPainter using a palette and grid metrics.
 * paint fills the area, then walks the indices of the boxes to show with their marks, in parallel.
 * It dims boxes marked MarkDim through painter opacity and tells each box whether it is hovered.
 * paintBox chooses a drawing helper by BoxKind. The helpers set the pen, brush and antialiasing
 * they need and switch brush and antialiasing back afterwards, so later boxes start from plain
 * 1-pixel lines. Text goes through paintText, which elides to the box width.
 */
#include "views/grid_painter.h"

#include "views/cell_text.h"
#include "views/grid_builder.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

namespace zendrel {

namespace {

// The opacity of dimmed boxes. paint sets it back to 1.0 after each one.
constexpr double kDimOpacity = 0.55;

// Short type labels drawn in value chips and preview cells. A kind outside the switch gets an
// empty label.
QString chipLabel(ValueKind kind)
{
    switch (kind) {
    case ValueKind::String: return QStringLiteral("abc");
    case ValueKind::Number: return QStringLiteral("123");
    case ValueKind::Boolean: return QStringLiteral("t\u00B7f");
    case ValueKind::Null: return QStringLiteral("\u2205");
    case ValueKind::Object: return QStringLiteral("{ }");
    case ValueKind::Array: return QStringLiteral("[ ]");
    }
    return {};
}

} // namespace

std::uint16_t valueMarksShownBy(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Block:
    case BoxKind::TableRow:
    case BoxKind::ValueCell:
    // 0xFFFF lets these kinds show every mark bit. Kinds not listed show none.
    case BoxKind::PreviewCell: return 0xFFFF;
    // A block's headline and head show its hits; the block itself carries the bar and outline.
    case BoxKind::Headline:
    case BoxKind::Head: return MarkHit;
    default: return 0;
    }
}

GridPainter::GridPainter(QPainter& painter, const ViewPalette& palette, const GridMetrics& metrics)
    : m_p(painter), m_pal(palette), m_metrics(metrics)
{
}

void GridPainter::paint(const DisplayList& list, const std::vector<std::uint32_t>& shown,
                        const std::vector<std::uint16_t>& marks, const QRect& area, int hoveredBox)
{
    // The whole area is cleared first, so boxes are painted over a fresh background in list order.
    m_p.fillRect(area, m_pal.background);
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const DisplayBox& box = list.boxes()[shown[k]];
        // marks[k] belongs to shown[k], so `marks` must be at least as long as `shown`.
        const bool dim = marks[k] & MarkDim;
        if (dim)
            m_p.setOpacity(kDimOpacity);
        // Hover is matched against the box's index in the list, not against its position in
        // `shown`.
        paintBox(box, marks[k], int(shown[k]) == hoveredBox);
        if (dim)
            m_p.setOpacity(1.0);
    }
}

void GridPainter::paintLines(const QRect& r)
{
    m_p.setPen(m_pal.line);
    // Only the bottom and right edges are drawn, so neighbouring cells share one line instead of
    // doubling it.
    m_p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    m_p.drawLine(r.right(), r.top(), r.right(), r.bottom());
}

void GridPainter::paintText(const QRect& r, const QString& text, const QFont& font, const QColor& color, int flags)
{
    m_p.setFont(font);
    m_p.setPen(color);
    QFontMetrics fm(font);
    // Text is cut with a trailing ellipsis to the rect width, and the caller's flags are added to
    // left, vertically centred, single-line alignment.
    QString shown = fm.elidedText(text, Qt::ElideRight, r.width());
    m_p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | flags, shown);
}

void GridPainter::paintButton(const QRect& r, const QString& glyph, bool hovered)
{
    m_p.setRenderHint(QPainter::Antialiasing, true);
    m_p.setPen(hovered ? m_pal.controlHover : m_pal.line);
    m_p.setBrush(m_pal.headerBackground);
    // The half-pixel inset puts the antialiased 1-pixel outline on pixel centres, which keeps it
    // sharp.
    m_p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    m_p.setBrush(Qt::NoBrush);
    // Antialiasing is switched off again so that the following grid lines stay crisp.
    m_p.setRenderHint(QPainter::Antialiasing, false);
    QFont f = m_metrics.uiFont;
    f.setPixelSize(8);
    m_p.setFont(f);
    m_p.setPen(hovered ? m_pal.controlHover : m_pal.control);
    m_p.drawText(r, Qt::AlignCenter, glyph);
}

void GridPainter::paintToggle(const DisplayBox& box)
{
    const QRect r = box.rect;
    // FlagOn highlights only the table toggle, with the current-colour edge and hit fill. A
    // structure icon draws the same way in both states.
    bool on = box.flags & FlagOn;
    bool toggle = box.kind == BoxKind::TableToggle;
    m_p.setRenderHint(QPainter::Antialiasing, true);
    QColor edge = toggle && on ? m_pal.current : m_pal.control;
    m_p.setPen(QPen(edge, 1));
    m_p.setBrush(toggle && on ? m_pal.hit : m_pal.background);
    m_p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    m_p.setRenderHint(QPainter::Antialiasing, false);
    m_p.setBrush(Qt::NoBrush);
    if (toggle) {
        // A small table: a header line and two column lines.
        m_p.drawLine(r.left() + 1, r.top() + 4, r.right() - 1, r.top() + 4);
        m_p.drawLine(r.left() + 5, r.top() + 1, r.left() + 5, r.bottom() - 1);
        m_p.drawLine(r.left() + 10, r.top() + 1, r.left() + 10, r.bottom() - 1);
        // The off state adds a second row line, so the icon reads as a plain table.
        if (!on)
            m_p.drawLine(r.left() + 1, r.top() + 8, r.right() - 1, r.top() + 8);
    } else {
        // A structure: rows of a key and a value.
        m_p.setPen(m_pal.mutedText);
        // Key and value dashes every 3 pixels fill the icon's height above its bottom margin.
        for (int yy = r.top() + 3; yy < r.bottom() - 1; yy += 3) {
            m_p.drawLine(r.left() + 3, yy, r.left() + 5, yy);
            m_p.drawLine(r.left() + 7, yy, r.right() - 3, yy);
        }
    }
}

void GridPainter::paintValue(const DisplayBox& box, std::uint16_t marks)
{
    const QRect r = box.rect;
    if (marks & MarkHit)
        m_p.fillRect(r, m_pal.hit);
    paintLines(r);
    QRect chip(r.left() + GridMetrics::kPad, r.top() + 4, GridMetrics::kChipWidth, 12);
    // Single-line text goes in the box's first row, even when the box is taller.
    const QRect line(r.left(), r.top(), r.width(), GridMetrics::kRowHeight);
    m_p.setRenderHint(QPainter::Antialiasing, true);
    m_p.setPen(Qt::NoPen);
    m_p.setBrush(m_pal.chipBackground(box.valueKind));
    m_p.drawRoundedRect(chip, 3, 3);
    m_p.setBrush(Qt::NoBrush);
    m_p.setRenderHint(QPainter::Antialiasing, false);
    QFont chipFont = m_metrics.monoFont;
    chipFont.setPixelSize(8);
    m_p.setFont(chipFont);
    m_p.setPen(m_pal.chipColor(box.valueKind));
    m_p.drawText(chip, Qt::AlignCenter, chipLabel(box.valueKind));

    // The text starts 5 pixels right of the chip. Its width comes from the cell width through
    // GridMetrics, not from the chip.
    QRect text(chip.right() + 5, r.top(), GridMetrics::cellTextWidth(r.width()), r.height());
    // The inexact mark is drawn before the text, in the cell's top-right corner.
    if (box.flags & FlagInexact)
        paintInexactMark(r);
    bool isNull = box.valueKind == ValueKind::Null;
    QFont font = m_metrics.monoFont;
    font.setItalic(isNull);
    QColor color = isNull ? m_pal.mutedText : m_pal.text;
    // A text that fits stays on one line, unless it holds line breaks: its row was sized for them.
    if (!(box.flags & FlagWrap) || CellText::fitsOneLine(box.text, font, text.width())) {
        paintText(QRect(text.left(), line.top(), text.width(), line.height()), box.text, font, color);
        return;
    }
    // Laid out exactly as the builder measured it: words first, "…" past the line cap.
    m_p.save();
    // The clip keeps the bottom 2 pixels clear, so the last laid-out line does not run over the
    // grid line.
    m_p.setClipRect(text.adjusted(0, 0, 0, -2));
    // The 3-pixel drop and kMaxCellLines must match what the builder measured, or the row height
    // and the drawn text disagree.
    CellText(box.text, font, text.width(), GridMetrics::kMaxCellLines).draw(m_p, QPointF(text.left(), text.top() + 3), color);
    m_p.restore();
}

void GridPainter::paintInexactMark(const QRect& cell)
{
    // A small corner in the number colour: the number text is not what the file says.
    const int size = 7;
    // QRect::right() is one pixel left of left+width, so +1 puts the corner on the cell's true
    // edge.
    const QPointF corner(cell.right() + 1, cell.top());
    const QPointF triangle[3] = {corner - QPointF(size, 0), corner, corner + QPointF(0, size)};
    m_p.setRenderHint(QPainter::Antialiasing, true);
    m_p.setPen(Qt::NoPen);
    m_p.setBrush(m_pal.numberChip);
    m_p.drawPolygon(triangle, 3);
    m_p.setBrush(Qt::NoBrush);
    m_p.setRenderHint(QPainter::Antialiasing, false);
}

void GridPainter::paintPreview(const DisplayBox& box, std::uint16_t marks)
{
    const QRect r = box.rect;
    if (marks & MarkHit)
        m_p.fillRect(r, m_pal.hit);
    paintLines(r);
    // The glyph is placed past the room of a button at the left, so preview text lines up after
    // it.
    int x = r.left() + GridMetrics::kPad + GridMetrics::kButton + 5;
    QRect glyph(x, r.top(), 24, GridMetrics::kRowHeight);
    paintText(glyph, chipLabel(box.valueKind), m_metrics.monoFont, m_pal.mutedText);
    // The text runs from 4 pixels after the glyph to the cell's right padding.
    QRect text(glyph.right() + 4, r.top(), r.right() - glyph.right() - 4 - GridMetrics::kPad, GridMetrics::kRowHeight);
    paintText(text, box.text, m_metrics.monoFont, m_pal.mutedText);
}

void GridPainter::paintHeader(const DisplayBox& box)
{
    const QRect r = box.rect;
    m_p.fillRect(r, m_pal.headerBackground);
    paintLines(r);
    bool bold = box.flags & FlagBold;
    QFont font = bold ? m_metrics.boldFont : m_metrics.uiFont;
    // Bold headers keep room at the right for the column menu button.
    int reserve = bold ? GridMetrics::kMenuButton + 6 : 0;
    QRect text = r.adjusted(GridMetrics::kPad, 0, -GridMetrics::kPad - reserve, 0);
    QFontMetrics fm(font);
    int detailW = box.detail.isEmpty() ? 0 : QFontMetrics(m_metrics.uiFont).horizontalAdvance(box.detail) + 2;
    // The name is elided to leave room for the detail, but never below 10 pixels. paintText may
    // elide it again within the text rect.
    QString name = fm.elidedText(box.text, Qt::ElideRight, std::max(10, text.width() - detailW));
    paintText(text, name, font, bold ? m_pal.keyText : m_pal.mutedText);
    if (!box.detail.isEmpty()) {
        // The detail starts where the elided name ends, in the current colour.
        QRect d(text.left() + fm.horizontalAdvance(name), r.top(), detailW, r.height());
        paintText(d, box.detail, m_metrics.uiFont, m_pal.current);
    }
}

void GridPainter::paintChunk(const DisplayBox& box)
{
    const QRect r = box.rect;
    m_p.fillRect(r, m_pal.chunkBackground);
    paintLines(r);
    bool open = box.flags & FlagOn;
    QFont small = m_metrics.uiFont;
    small.setPixelSize(9);
    m_p.setFont(small);
    m_p.setPen(m_pal.control);
    // ▲ marks an open chunk and ▼ a closed one, in a 14-pixel slot. The label starts 24 pixels in.
    m_p.drawText(QRect(r.left() + 6, r.top(), 14, r.height()), Qt::AlignCenter, open ? QStringLiteral("\u25B2") : QStringLiteral("\u25BC"));
    paintText(QRect(r.left() + 24, r.top(), std::max(0, r.width() - 30), r.height()), box.detail, m_metrics.monoFont, m_pal.control);
}

void GridPainter::paintBox(const DisplayBox& box, std::uint16_t marks, bool hovered)
{
    const QRect r = box.rect;
    switch (box.kind) {
    // A block draws only its outline. Its headline and cells paint themselves as separate boxes.
    case BoxKind::Block:
        m_p.setPen(m_pal.line);
        m_p.drawRect(r.adjusted(0, 0, -1, -1));
        break;
    case BoxKind::Headline:
        // The headline shows a hit by swapping its fill; valueMarksShownBy passes it MarkHit only.
        m_p.fillRect(r, (marks & MarkHit) ? m_pal.hit : m_pal.headlineBackground);
        m_p.setPen(m_pal.line);
        m_p.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        break;
    case BoxKind::Twist: {
        QFont f = m_metrics.uiFont;
        f.setPixelSize(9);
        m_p.setFont(f);
        m_p.setPen(hovered ? m_pal.controlHover : m_pal.control);
        m_p.drawText(r, Qt::AlignCenter, QStringLiteral("\u25B2"));
        break;
    }
    case BoxKind::TypeGlyph: paintText(r, box.text, m_metrics.monoFont, m_pal.mutedText); break;
    case BoxKind::Name:
        paintText(r, box.text, (box.flags & FlagBold) ? m_metrics.boldFont : m_metrics.uiFont, m_pal.keyText);
        break;
    case BoxKind::Head:
        m_p.fillRect(r, (marks & MarkHit) ? m_pal.hit : m_pal.headlineBackground);
        m_p.setPen(m_pal.line);
        m_p.drawLine(r.right(), r.top(), r.right(), r.bottom());
        break;
    case BoxKind::TableToggle:
    case BoxKind::StructureIcon: paintToggle(box); break;
    case BoxKind::Groove:
        m_p.setRenderHint(QPainter::Antialiasing, true);
        m_p.setPen(Qt::NoPen);
        m_p.setBrush(m_pal.groove);
        // The 5.5 radius rounds the groove's ends into a pill shape.
        m_p.drawRoundedRect(QRectF(r), 5.5, 5.5);
        m_p.setBrush(Qt::NoBrush);
        m_p.setRenderHint(QPainter::Antialiasing, false);
        break;
    case BoxKind::KeyCell:
        m_p.fillRect(r, m_pal.gutterBackground);
        paintLines(r);
        paintText(r.adjusted(GridMetrics::kPad, 0, -GridMetrics::kPad, 0), box.text,
                  (box.flags & FlagBold) ? m_metrics.boldFont : m_metrics.uiFont,
                  (box.flags & FlagBold) ? m_pal.keyText : m_pal.mutedText);
        break;
    case BoxKind::ValueCell: paintValue(box, marks); break;
    case BoxKind::PreviewCell: paintPreview(box, marks); break;
    case BoxKind::DropButton: paintButton(r, QStringLiteral("\u25BC"), hovered); break;
    case BoxKind::Table:
        m_p.fillRect(r, m_pal.background);
        m_p.setPen(m_pal.line);
        m_p.drawRect(r.adjusted(0, 0, -1, -1));
        break;
    case BoxKind::Corner:
        m_p.fillRect(r, m_pal.headerBackground);
        paintLines(r);
        if (!box.detail.isEmpty())
            paintText(r.adjusted(26, 0, 0, 0), box.detail, m_metrics.smallFont, m_pal.mutedText);
        break;
    case BoxKind::FlipControl: {
        bool disabled = box.flags & FlagDisabled;
        // A disabled control takes the line colour, ignoring hover and FlagOn.
        QColor c = disabled ? m_pal.line : (hovered || (box.flags & FlagOn) ? m_pal.controlHover : m_pal.control);
        QFont f = m_metrics.uiFont;
        f.setPixelSize(13);
        m_p.setFont(f);
        m_p.setPen(c);
        m_p.drawText(r, Qt::AlignCenter, QStringLiteral("\u21C4"));
        break;
    }
    case BoxKind::HeaderCell: paintHeader(box); break;
    case BoxKind::ColumnMenuButton: {
        if (hovered) {
            // Only a hovered menu button gets a background.
            m_p.fillRect(r, m_pal.line);
        }
        m_p.setFont(m_metrics.uiFont);
        m_p.setPen(hovered ? m_pal.controlHover : m_pal.control);
        m_p.drawText(r, Qt::AlignCenter, QStringLiteral("\u25BE"));
        break;
    }
    case BoxKind::ResizeGrip:
        // The grip is invisible until hovered. It then shows a bar inset 2 pixels sideways and 3
        // pixels top and bottom.
        if (hovered)
            m_p.fillRect(r.adjusted(2, 3, -2, -3), m_pal.current);
        break;
    case BoxKind::TableRow:
        // A table row paints only its hit fill. The cells in it draw their own content and lines.
        if (marks & MarkHit)
            m_p.fillRect(r, m_pal.hit);
        break;
    case BoxKind::RowGutter:
        // A selected row is shown by the gutter fill alone.
        m_p.fillRect(r, (marks & MarkSelected) ? m_pal.selection : m_pal.gutterBackground);
        paintLines(r);
        paintText(QRect(r.left() + GridMetrics::kPad, r.top(), r.width() - 2 * GridMetrics::kPad, GridMetrics::kRowHeight),
                  box.text, m_metrics.uiFont, m_pal.mutedText);
        break;
    case BoxKind::AbsentCell:
        // A cell for a key the row lacks is filled with the absent colour and has no text.
        m_p.fillRect(r, m_pal.absent);
        paintLines(r);
        break;
    case BoxKind::LineLabel:
        m_p.fillRect(r, m_pal.headerBackground);
        paintLines(r);
        paintText(QRect(r.left() + GridMetrics::kPad, r.top(), r.width() - 2 * GridMetrics::kPad, GridMetrics::kRowHeight),
                  box.text, m_metrics.uiFont, m_pal.keyText);
        break;
    case BoxKind::ChunkRow: paintChunk(box); break;
    case BoxKind::EmptyCell: paintLines(r); break;
    }
}

} // namespace zendrel
