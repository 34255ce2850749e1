#pragma once
// What assistive technology is told about one drawn box of a painted view: the view's answer to
// PaintedView::describeBox. The base exposes the boxes given a role, nested by their rectangles
// (a box lies in the last box drawn before it whose rectangle holds it), tree items also by level.

#include <QAccessible>
#include <QRect>
#include <QString>

namespace zendrel {

struct AccessibleBox {
    // NoRole: not exposed (a decoration, or a part read with another box).
    QAccessible::Role role = QAccessible::NoRole;
    QString name;        // what is read; the base puts the drawn text here
    QString description; // the base puts the box's tooltip here
    // Selected, expandable, expanded or collapsed, checkable and checked, disabled...; the base
    // adds focused to the focused box.
    QAccessible::State state;
    QRect rect; // content coordinates; the base puts the box's rectangle here
    // Cells, rows and headers of a table: their 0-based row (line under the header) and column.
    int row = -1;
    int column = -1;
    // A table's size as drawn: the lines under its header and the cells in a line.
    int rowCount = 0;
    int columnCount = 0;
    // A tree item's depth, 1 at the top: it lies in the nearest item above it with a smaller level.
    int level = 0;
    // A row the view draws no box for: when not empty, a row over this rectangle named `rowName`
    // is exposed just before this box, and holds it and the boxes after it that lie inside.
    QRect rowRect;
    QString rowName;
    // Assistive technology may press it: PaintedView::pressBox does what a click would.
    bool pressable = false;
};

} // namespace zendrel
