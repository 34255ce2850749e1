#pragma once
// Draws the boxes of a grid display list that intersect an area, in draw order, with the marks
// of search, query, validation and the row selection looked up as each box is painted.

#include "tables/node_set.h"
#include "views/display_list.h"
#include "views/view_marks.h"
#include "views/view_palette.h"

#include <QFont>

class QPainter;

namespace zendrel {

struct GridMetrics;

// The marks a grid box shows: its own (from the list) and those of its value in `marks`, as far
// as its kind carries them; `selected` are the selected table rows.
std::uint16_t gridBoxMarks(const DisplayList& list, const DisplayBox& box, const ViewMarks& marks,
                           const NodeIdSet& selected);
// Whether a box of this kind carries its value's marks and problem messages (a block, a table
// row, a value or preview cell).
bool carriesValueMarks(BoxKind kind);

class GridPainter {
public:
    GridPainter(QPainter& painter, const ViewPalette& palette, const GridMetrics& metrics);
    // `area` is in content coordinates; the painter must already be translated to them.
    void paint(const DisplayList& list, const QRect& area, int hoveredBox, const ViewMarks& marks,
               const NodeIdSet& selected);

private:
    void paintBox(const DisplayBox& box, std::uint16_t marks, bool hovered);
    void paintMarks(const DisplayBox& box, std::uint16_t marks);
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
