// What the painted-view base gives every view for assistive technology, through two small views
// shaped like the tree view (lines as tree items with levels) and the flat view (row-index mode
// over a real document: a table with a header kept in sight, rows the view draws no box for, and
// cells), each describing its boxes through the base's hooks only.
#include "core/read_document.h"
#include "tests/views/accessible_tree.h"
#include "views/painted_view.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zendrel {
namespace {

using test_a11y::childNames;

// One 20-pixel line per entry, indented by level; a line with a deeper line after it is open.
class LinesView : public PaintedView {
public:
    struct Line {
        int level;
        QString text;
    };
    std::vector<Line> lines;

    QAccessible::Role accessibleRole() const override { return QAccessible::Tree; }
    void describeBox(std::size_t index, AccessibleBox& out) const override
    {
        out.role = QAccessible::TreeItem;
        out.level = lines[index].level;
        const bool open = index + 1 < lines.size() && lines[index + 1].level > lines[index].level;
        out.state.expandable = open || lines[index].text.endsWith(QLatin1Char('}'));
        out.state.expanded = open;
        out.state.collapsed = out.state.expandable && !open;
    }

protected:
    void buildList(DisplayList& list, int width) override
    {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            DisplayBox box;
            box.rect = QRect(8 + 14 * (lines[i].level - 1), int(i) * 20, width, 20);
            box.text = lines[i].text;
            list.add(std::move(box));
        }
        list.finish(width, int(lines.size()) * 20);
    }
    void paintBoxes(QPainter&, const DisplayList&, const std::vector<std::uint32_t>&, const std::vector<std::uint16_t>&,
                    const QRect&, int) override {}
};

TEST(PaintedViewAccessibility, LinesWithLevelsNestAsTreeItems)
{
    LinesView view;
    view.lines = {{1, "$: {3}"}, {2, "a: 1"}, {2, "b: {2}"}, {3, "c: true"}, {3, "d: {0}"}, {2, "e: null"}};
    view.resize(300, 400);
    view.show();
    view.render();
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&view);
    EXPECT_EQ(tree->role(), QAccessible::Tree);
    ASSERT_EQ(tree->childCount(), 1);
    QAccessibleInterface* root = tree->child(0);
    EXPECT_EQ(root->role(), QAccessible::TreeItem);
    EXPECT_TRUE(root->state().expanded);
    EXPECT_EQ(childNames(root), (QStringList{"a: 1", "b: {2}", "e: null"}));
    QAccessibleInterface* b = root->child(1);
    EXPECT_EQ(childNames(b), (QStringList{"c: true", "d: {0}"}));
    EXPECT_TRUE(b->child(1)->state().collapsed);
    EXPECT_EQ(b->child(1)->parent(), b);
    EXPECT_EQ(b->indexOfChild(b->child(1)), 1);
}

TEST(PaintedViewAccessibility, OnlyTheLinesOnScreenAreExposed)
{
    LinesView view;
    view.lines.push_back({1, "$: [5000]"});
    for (int i = 0; i < 5000; ++i)
        view.lines.push_back({2, QString::number(i)});
    view.resize(300, 200);
    view.show();
    view.render();
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&view);
    EXPECT_EQ(test_a11y::descendants(tree).size(), 10u); // the root and 9 items fill 200 pixels
    test_a11y::EventLog log;
    view.verticalScrollBar()->setValue(2500 * 20);
    EXPECT_EQ(log.countOf(QAccessible::ObjectReorder, &view), 1);
    // The root is off screen: the items stand at the top, the first is the one at the top.
    ASSERT_EQ(tree->childCount(), 10);
    EXPECT_EQ(tree->child(0)->text(QAccessible::Name), QStringLiteral("2499"));
    EXPECT_EQ(tree->child(0)->rect().top(), view.viewport()->mapToGlobal(QPoint(0, 0)).y());
}

// Row-index mode: a table of one row per item of the document's root array, each row a position
// and a value cell; the header stays at the top of the viewport however far the rows scroll.
class TableRowsView : public PaintedView {
public:
    explicit TableRowsView(const DocumentStore& store) : m_store(store) {}

    std::vector<std::uint32_t> accessibleBoxes(const QRect& visible) const override
    {
        std::vector<std::uint32_t> boxes = PaintedView::accessibleBoxes(visible);
        // The table and the header are drawn however far the rows scroll.
        for (std::uint32_t i : {0u, 1u, 2u})
            if (std::find(boxes.begin(), boxes.end(), i) == boxes.end())
                boxes.push_back(i);
        std::sort(boxes.begin(), boxes.end());
        return boxes;
    }
    void describeBox(std::size_t index, AccessibleBox& out) const override
    {
        const DisplayBox& box = displayList().boxes()[index];
        switch (box.kind) {
        case BoxKind::Table:
            out.role = QAccessible::Table;
            out.name = QStringLiteral("items");
            out.rowCount = int(rowCount());
            out.columnCount = 2;
            break;
        case BoxKind::HeaderCell:
            out.role = QAccessible::ColumnHeader;
            out.column = box.column;
            out.rect = box.rect.translated(0, verticalScrollBar()->value());
            break;
        default:
            out.role = QAccessible::Cell;
            out.row = box.line;
            out.column = box.column;
            if (box.column == 0) {
                out.rowRect = QRect(0, box.rect.top(), displayList().width(), box.rect.height());
                out.rowName = box.text;
            }
        }
    }

protected:
    void buildList(DisplayList& list, int width) override { list.finish(width, 0); }
    std::size_t rowCount() const override { return m_store.size(m_store.root()); }
    int rowHeight() const override { return 20; }
    void buildRows(DisplayList& list, std::size_t first, std::size_t end, int width) override
    {
        const auto add = [&](BoxKind kind, QRect rect, QString text, int line, int column) {
            DisplayBox box;
            box.kind = kind;
            box.rect = rect;
            box.text = std::move(text);
            box.line = line;
            box.column = column;
            list.add(std::move(box));
        };
        add(BoxKind::Table, QRect(0, 0, width, int(rowCount()) * 20), {}, -1, -1);
        add(BoxKind::HeaderCell, QRect(0, 0, width / 2, 20), QStringLiteral("position"), -1, 0);
        add(BoxKind::HeaderCell, QRect(width / 2, 0, width - width / 2, 20), QStringLiteral("value"), -1, 1);
        for (std::size_t r = first; r < end; ++r) {
            const int y = int(r) * 20;
            add(BoxKind::ValueCell, QRect(0, y, width / 2, 20), QString::number(r), int(r), 0);
            const double value = m_store.number(m_store.child(m_store.root(), r));
            add(BoxKind::ValueCell, QRect(width / 2, y, width - width / 2, 20), QString::number(value), int(r), 1);
        }
    }
    void paintBoxes(QPainter&, const DisplayList&, const std::vector<std::uint32_t>&, const std::vector<std::uint16_t>&,
                    const QRect&, int) override {}

private:
    const DocumentStore& m_store;
};

TEST(PaintedViewAccessibility, ATableInRowIndexModeExposesItsHeaderAndTheRowsOnScreen)
{
    constexpr int kRows = 200000;
    std::string json = "[";
    for (int i = 0; i < kRows; ++i)
        json += (i ? "," : "") + std::to_string(i * 2);
    ReadResult result = readDocument("rows.json", std::string_view(json + "]"));
    ASSERT_TRUE(result.store.has_value());
    const DocumentStore store = std::move(*result.store);
    TableRowsView view(store);
    view.resize(400, 300);
    view.show();
    view.render();
    QApplication::processEvents();

    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(&view);
    ASSERT_EQ(pane->childCount(), 1);
    QAccessibleInterface* table = pane->child(0);
    QAccessibleTableInterface* t = table->tableInterface();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rowCount(), kRows);
    EXPECT_EQ(t->columnCount(), 2);
    EXPECT_EQ(t->columnDescription(1), QStringLiteral("value"));
    ASSERT_NE(t->cellAt(3, 1), nullptr);
    EXPECT_EQ(t->cellAt(3, 1)->text(QAccessible::Name), QStringLiteral("6"));
    EXPECT_EQ(t->cellAt(3, 1)->parent()->role(), QAccessible::Row);
    EXPECT_EQ(t->cellAt(3, 1)->parent()->text(QAccessible::Name), QStringLiteral("3"));
    const auto exposed = test_a11y::descendants(table).size();
    EXPECT_LT(exposed, 60u); // the header and the rows on screen, three interfaces each

    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum());
    table = pane->child(0);
    t = table->tableInterface();
    EXPECT_EQ(t->columnDescription(0), QStringLiteral("position"));
    QAccessibleInterface* header = t->cellAt(kRows - 1, 0)->tableCellInterface()->columnHeaderCells().value(0);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->rect().top(), view.viewport()->mapToGlobal(QPoint(0, 0)).y()); // still at the top
    EXPECT_EQ(t->cellAt(kRows - 1, 1)->text(QAccessible::Name), QString::number((kRows - 1) * 2));
    EXPECT_EQ(test_a11y::descendants(table).size(), exposed);
}

} // namespace
} // namespace zendrel
