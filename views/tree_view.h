#pragma once
// The tree view of a document: the read-only alternative to the grid, one line per value,
// indented by depth, with a twist on every container, JSON texts, container summaries and
// previews of collapsed containers, and chunk lines for containers of more than 1000 children.
// Its lines all have one height, so the painted-view base builds boxes only for the lines near
// the viewport (row-index mode), however many lines are open. It keeps nothing but the tab's
// tree View state (expanded containers, opened chunks); of the marks it shows the problems.

#include "core/document_store.h"
#include "views/document_view.h"
#include "views/painted_view.h"
#include "views/tree_lines.h"
#include "tables/view_state.h"

#include <QFont>

#include <memory>
#include <vector>

namespace zendrel {

class TextLocale;

// The tree's colours in the light and the dark theme.
struct TreePalette {
    QColor background, hover, label, text, string, number, literal, summary, preview, twist, chunk;

    static const TreePalette& light();
    static const TreePalette& dark();
};

class TreeView : public PaintedView, public DocumentView {
    Q_OBJECT
public:
    static constexpr int kLeftMargin = 8;
    static constexpr int kIndent = 14;
    static constexpr int kTwistWidth = 12;
    static constexpr int kFontPixels = 12;
    // A value or label longer than this many UTF-16 code units is cut with "…" (a line this
    // long is not read across anyway, and shaping it would cost every paint); its tooltip
    // holds more.
    static constexpr std::size_t kTextLimit = 1000;

    explicit TreeView(QWidget* parent = nullptr);
    ~TreeView() override;

    // The document, the tab's tree View state and the status texts; all must outlive the view.
    // Renders.
    void setDocument(const DocumentStore* store, ViewState* state, ViewStatus* status);
    const TreeLines& lines() const { return m_lines; }
    int lineHeight() const { return m_rowHeight; }
    const TreePalette& treePalette() const { return isDark() ? TreePalette::dark() : TreePalette::light(); }
    const QFont& lineFont() const { return m_font; }

    // The document-view interface: render() builds the lines again from the root and draws
    // those near the viewport. The search and query bars do not work here.
    QWidget* widget() override { return this; }
    void render() override;
    void setDark(bool dark) override { PaintedView::setDark(dark); }
    void setFileName(const QString& name) override { m_fileName = name; }
    void setMarks(ViewMarks marks) override { PaintedView::setMarks(std::move(marks)); }
    bool expands() const override { return true; }
    void expandAll() override;
    void collapseAll() override;

    // A click at a content position: toggles the container or chunk of the line under it.
    void clickAt(const QPoint& contentPos);
    // The line shown at a content position, or -1.
    int lineAt(const QPoint& contentPos) const;

protected:
    void buildList(DisplayList&, int) override {}
    std::size_t rowCount() const override { return m_store ? m_lines.size() : 0; }
    int rowHeight() const override { return m_rowHeight; }
    void buildRows(DisplayList& list, std::size_t first, std::size_t end, int width) override;
    void paintBoxes(QPainter& painter, const DisplayList& list, const std::vector<std::uint32_t>& shown,
                    const std::vector<std::uint16_t>& marks, const QRect& area, int hoveredBox) override;
    std::optional<NodeId> markedValue(const DisplayBox& box, std::uint16_t& takes) const override;
    bool layoutFollowsWidth() const override { return false; }
    void mousePressEvent(QMouseEvent* event) override;
    // Each line a tree item with its level, its text and, for a container or chunk, whether it
    // is open; pressing one toggles it as a click does.
    QAccessible::Role accessibleRole() const override { return QAccessible::Tree; }
    void describeBox(std::size_t index, AccessibleBox& out) const override;
    bool pressBox(std::size_t index) override;

private:
    // What a built line draws, beside its box (one box per line, in the same order).
    struct Row {
        std::size_t line = 0;
        QString twist, label, value, preview;
        QColor TreePalette::*valueColour = &TreePalette::text;
        int twistX = 0, labelX = 0, separatorX = 0, valueX = 0, previewX = 0, end = 0;
        bool inexact = false;
        bool cut = false; // the label or the value was cut
    };
    Row makeRow(std::size_t line) const;
    void expandFully();
    void afterToggle(bool chunk);

    const DocumentStore* m_store = nullptr;
    ViewState* m_state = nullptr;
    ViewStatus* m_status = nullptr;
    QString m_fileName;
    std::unique_ptr<TextLocale> m_locale;
    QFont m_font;
    QFont m_chunkFont;
    int m_rowHeight = 19;
    TreeLines m_lines;
    std::vector<Row> m_rows; // the rows of the boxes built, box i drawing m_rows[i]
};

} // namespace zendrel
