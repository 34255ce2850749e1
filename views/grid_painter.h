#pragma once
// Draws the boxes of a grid display list that intersect an area, in draw order, each with the
// marks the view looked up for it (search, query, validation, the row selection).

#include "tables/node_set.h"
#include "views/display_list.h"
#include "views/view_marks.h"
#include "views/view_palette.h"

#include <vector>

#include <QFont>

class QPainter;

namespace zendrel {

struct GridMetrics;

// Which of its value's marks a grid box of this kind shows: all of them on a block, a table row,
// a value or preview cell; the hit alone on a block's headline and head; none on the others.
std::uint16_t valueMarksShownBy(BoxKind kind);

class GridPainter {
public:
    GridPainter(QPainter& painter, const ViewPalette& palette, const GridMetrics& metrics);
    // Paints the boxes `shown` with their `marks` over the background of `area`; content
    // coordinates (the painter must already be translated to them).
    void paint(const DisplayList& list, const std::vector<std::uint32_t>& shown,
               const std::vector<std::uint16_t>& marks, const QRect& area, int hoveredBox);

private:
    void paintBox(const DisplayBox& box, std::uint16_t marks, bool hovered);
    void paintLines(const QRect& r);
    void paintValue(const DisplayBox& box, std::uint16_t marks);
    void paintInexactMark(const QRect& cell);
    void paintPreview(const DisplayBox& box, std::uint16_t marks);
    void paintHeader(const DisplayBox& box);
    void paintChunk(const DisplayBox& box);
    void paintToggle(const DisplayBox& box);
    void paintButton(const QRect& r, const QString& glyph, bool hovered);
    void paintText(const QRect& r, const QString& text, const QFont& font, const QColor& color, int flags = 0);

    QPainter& m_p;
    const ViewPalette& m_pal;
    const GridMetrics& m_metrics;
};

} // namespace zendrel
