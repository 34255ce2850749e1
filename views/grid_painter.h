#pragma once
// Draws the boxes of a grid display list that intersect an area, in draw order.

#include "views/display_list.h"
#include "views/view_palette.h"

#include <QFont>

class QPainter;

namespace zendrel {

struct GridMetrics;

class GridPainter {
public:
    GridPainter(QPainter& painter, const ViewPalette& palette, const GridMetrics& metrics);
    // `area` is in content coordinates; the painter must already be translated to them.
    void paint(const DisplayList& list, const QRect& area, int hoveredBox = -1);

private:
    void paintBox(const DisplayBox& box, bool hovered);
    void paintMarks(const DisplayBox& box);
    void paintLines(const QRect& r);
    void paintValue(const DisplayBox& box);
    void paintInexactMark(const QRect& cell);
    void paintPreview(const DisplayBox& box);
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
