#pragma once
// The colours of the document views in the light and the dark theme.

#include "core/value_kind.h"

#include <QColor>

namespace zendrel {

struct ViewPalette {
    QColor background;
    QColor text;
    QColor mutedText;
    QColor keyText;
    QColor line;
    QColor headerBackground;
    QColor headlineBackground;
    QColor groove;
    QColor gutterBackground;
    QColor chunkBackground;
    QColor control;      // twists, glyphs, buttons
    QColor controlHover;
    QColor hit;          // hit background
    QColor selection;    // selection background
    QColor current;      // current outline
    QColor invalid;
    QColor dimInvalid;
    QColor absent;       // absent cell tint
    QColor scrollHandle, scrollHandleHover;
    QColor stringChip, numberChip, booleanChip, nullChip;

    QColor chipColor(ValueKind kind) const;
    // A chip's background: its colour mixed 12 percent into the grid background.
    QColor chipBackground(ValueKind kind) const;

    static const ViewPalette& light();
    static const ViewPalette& dark();
};

} // namespace zendrel
