#pragma once
// The text of a table cell laid out as it is drawn: at its line breaks, then at word boundaries,
// inside a word only where a word is wider than the cell; at most a given number of lines, the
// last one ending in "…" when the text goes on. Measuring and painting share it, so a row is
// always as tall as what is drawn in it.

#include <QFont>
#include <QString>
#include <QTextLayout>

class QPainter;

namespace zendrel {

class CellText {
public:
    CellText(const QString& text, const QFont& font, int width, int maxLines);

    // Pixels the kept lines take, rounded up.
    int height() const { return m_height; }
    // True when the text needs more than the kept lines.
    bool cut() const { return m_cut; }
    // Draws the kept lines with their top-left at `topLeft`.
    void draw(QPainter& painter, const QPointF& topLeft, const QColor& color) const;

    // Whether `text` (without line breaks) fits one line of `width` pixels in `font`.
    static bool fitsOneLine(const QString& text, const QFont& font, int width);

private:
    QFont m_font;
    int m_width;
    QTextLayout m_layout;
    int m_kept = 0;
    int m_height = 0;
    bool m_cut = false;
    QString m_lastLine; // the elided last line when cut
};

} // namespace zendrel
