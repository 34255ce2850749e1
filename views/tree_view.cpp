/*
 * Draws the document as an indented tree of lines inside a painted view. render() rebuilds the
 * TreeLines from the store and the View state; the base then calls buildRows only for the line
 * range near the viewport. Each built line becomes one display box and one Row in m_rows at the
 * same index, and paintBoxes draws from those Rows. Clicks, accessibility presses, expand all and
 * collapse all edit the shared ViewState's expanded and expandedChunks sets and then render again.
 * The pointers set by setDocument must be set first; most methods return early while they are
 * null.
 */
#include "views/tree_view.h"

#include "core/text_forms.h"
#include "core/wtf8.h"
#include "host/qt_wtf8.h"
#include "views/accessible_box.h"
#include "views/grid_model.h"
#include "views/qt_text_locale.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>

#include <cmath>

namespace zendrel {

namespace {

// While a long expansion runs on this thread, the window is painted about this often.
constexpr qint64 kRepaintMs = 50;
// A tooltip says this much more of a value or key cut on its line.
constexpr std::size_t kTooltipLimit = 4 * TreeView::kTextLimit;
// Pixels between the twist's box and the label.
constexpr int kTwistGap = 3;

// The twists of an open and of a closed container or chunk line.
const QString kOpenTwist = QStringLiteral("\u25BE");
const QString kClosedTwist = QStringLiteral("\u25B8");
const QString kSeparator = QStringLiteral(": ");

// `text` cut to `limit` UTF-16 code units, ending in "…" when it was longer.
std::string cutText(std::string_view text, std::size_t limit, bool& cut)
{
    // When the text is cut, limit - 1 units are kept and the one-unit ellipsis is added, so a cut
    // result is exactly limit units. For example, limit 1000 and a 1500-unit text give 999 units
    // plus "…".
    cut = wtf8::utf16Length(text) > limit;
    if (!cut)
        return std::string(text);
    return wtf8::cutUtf16(text, limit - 1) + "\xE2\x80\xA6";
}

// Returns a pointer to member rather than a colour, so a Row names its value colour for either
// palette, and paintBoxes applies it to the current one. Containers show their summary colour.
QColor TreePalette::*colourOf(ValueKind kind)
{
    switch (kind) {
    case ValueKind::String: return &TreePalette::string;
    case ValueKind::Number: return &TreePalette::number;
    case ValueKind::Boolean:
    case ValueKind::Null: return &TreePalette::literal;
    case ValueKind::Object:
    case ValueKind::Array: break;
    }
    return &TreePalette::summary;
}

} // namespace

const TreePalette& TreePalette::light()
{
    // Built once on first call; the colours are in TreePalette's field order, from background to
    // chunk.
    static const TreePalette p{QColor("#ffffff"), QColor("#eef4f3"), QColor("#33475b"), QColor("#1f2937"),
                               QColor("#15803d"), QColor("#1d4ed8"), QColor("#7c3aed"), QColor("#8a94a3"),
                               QColor("#6b7480"), QColor("#6b7480"), QColor("#4b5563")};
    return p;
}

const TreePalette& TreePalette::dark()
{
    static const TreePalette p{QColor("#191c21"), QColor("#22262d"), QColor("#9fb4c9"), QColor("#d6dae2"),
                               QColor("#9ecb7d"), QColor("#6fb3f0"), QColor("#d197e8"), QColor("#7c8492"),
                               QColor("#8a93a3"), QColor("#8a93a3"), QColor("#aeb6c2")};
    return p;
}

// The locale formats chunk labels and the expand-all texts.
TreeView::TreeView(QWidget* parent) : PaintedView(parent), m_locale(std::make_unique<QtTextLocale>())
{
    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_font.setPixelSize(kFontPixels);
    m_chunkFont = m_font;
    m_chunkFont.setItalic(true);
    // A line height of 1.6.
    m_rowHeight = int(std::lround(kFontPixels * 1.6));
    // A wheel step scrolls three lines (57 px).
    verticalScrollBar()->setSingleStep(m_rowHeight * 3);
    horizontalScrollBar()->setSingleStep(40);
    // Starts in the light palette.
    setDark(false);
}

TreeView::~TreeView() = default;

void TreeView::setDocument(const DocumentStore* store, ViewState* state, ViewStatus* status)
{
    m_store = store;
    m_state = state;
    m_status = status;
    // Renders at once, so the lines match the new document and state.
    render();
}

// The lines must be rebuilt before the base render, because the base reads rowCount and calls
// buildRows, and both depend on m_lines.
void TreeView::render()
{
    if (m_store && m_state)
        m_lines.build(*m_store, *m_state);
    PaintedView::render();
}

// Lays out one line's pieces left to right. For example, depth 2 gives left = 8 + 14 × 2 = 36 and
// labelX = 36 + 12 + 3 = 51. A chunk line draws only its label, in the italic font. A collapsed
// container adds a preview after its summary.
TreeView::Row TreeView::makeRow(std::size_t index) const
{
    const TreeLine& line = m_lines[index];
    Row row;
    row.line = index;
    const int left = kLeftMargin + kIndent * int(line.depth);
    row.twistX = left;
    if (TreeLines::toggles(*m_store, line))
        row.twist = TreeLines::isOpen(*m_store, *m_state, line) ? kOpenTwist : kClosedTwist;
    row.labelX = left + kTwistWidth + kTwistGap;
    if (line.isChunk()) {
        row.label = toQString(TreeLines::label(*m_store, line, *m_locale));
        row.end = row.labelX + QFontMetrics(m_chunkFont).horizontalAdvance(row.label);
        return row;
    }
    bool labelCut = false;
    bool valueCut = false;
    if (line.kind == TreeLine::Kind::Root)
        row.label = m_fileName.isEmpty() ? QStringLiteral("$") : m_fileName;
    else
        row.label = toQString(cutText(TreeLines::label(*m_store, line, *m_locale), kTextLimit, labelCut));
    const NodeId node = line.node;
    const ValueKind kind = m_store->kind(node);
    row.valueColour = colourOf(kind);
    if (isContainer(kind)) {
        row.value = toQString(containerSummary(*m_store, node));
        if (!TreeLines::isOpen(*m_store, *m_state, line))
            row.preview = toQString(inlinePreview(*m_store, node));
    } else if (const std::string_view literal = m_store->numberLiteral(node); !literal.empty()) {
        // The number text would say another number than the file: show the file's own.
        row.value = toQString(cutText(literal, kTextLimit, valueCut));
        row.inexact = true;
    } else {
        // Asking for one unit more than the limit is enough to tell whether the value is longer.
        // Only then is it produced again at the limit.
        const std::string json = inlinePreview(*m_store, node, kTextLimit + 1);
        valueCut = wtf8::utf16Length(json) > kTextLimit;
        row.value = toQString(valueCut ? inlinePreview(*m_store, node, kTextLimit) : json);
    }
    const QFontMetrics metrics(m_font);
    row.separatorX = row.labelX + metrics.horizontalAdvance(row.label);
    row.valueX = row.separatorX + metrics.horizontalAdvance(kSeparator);
    // The preview starts one space after the value. For an inexact number, that space holds the
    // mark drawn in paintBoxes.
    row.previewX = row.valueX + metrics.horizontalAdvance(row.value) + metrics.horizontalAdvance(QLatin1Char(' '));
    row.end = row.preview.isEmpty() ? row.valueX + metrics.horizontalAdvance(row.value)
                                    : row.previewX + metrics.horizontalAdvance(row.preview);
    if (row.inexact)
        row.end += 8; // the mark after the number
    // Decides whether buildRows gives the box a tooltip.
    row.cut = labelCut || valueCut;
    return row;
}

// Builds boxes and Rows for lines [first, end) in the same order, so box i is drawn from
// m_rows[i]. Each box sits at its line index × row height in content coordinates, whatever the
// range. Its width is at least the view width and at least the text's end plus the margin, so
// horizontal scrolling reaches the end of a long line.
void TreeView::buildRows(DisplayList& list, std::size_t first, std::size_t end, int width)
{
    m_rows.clear();
    if (!m_store || !m_state)
        return;
    m_rows.reserve(end - first);
    for (std::size_t i = first; i < end; ++i) {
        Row row = makeRow(i);
        const TreeLine& line = m_lines[i];
        DisplayBox box;
        box.kind = line.isChunk() ? BoxKind::TreeChunk : BoxKind::TreeLine;
        box.rect = QRect(0, int(i) * m_rowHeight, std::max(width, row.end + kLeftMargin), m_rowHeight);
        box.valueKind = m_store->kind(line.node);
        if (TreeLines::isOpen(*m_store, *m_state, line))
            box.flags |= FlagOn;
        if (row.inexact)
            box.flags |= FlagInexact;
        box.chunkStart = line.isChunk() ? line.position : 0;
        // The whole line as one text; a chunk line has only its label.
        box.text = line.isChunk() ? row.label
            : row.label + kSeparator + row.value + (row.preview.isEmpty() ? QString() : QLatin1Char(' ') + row.preview);
        if (row.cut) {
            // Cut on its line: the tooltip says more.
            QString label = row.label;
            // The root keeps the file name as it is; other labels are cut again at the larger
            // tooltip limit.
            if (line.kind != TreeLine::Kind::Root) {
                bool cut = false;
                label = toQString(cutText(TreeLines::label(*m_store, line, *m_locale), kTooltipLimit, cut));
            }
            QString value = row.value;
            if (row.inexact) {
                bool cut = false;
                value = toQString(cutText(m_store->numberLiteral(line.node), kTooltipLimit, cut));
            } else if (!isContainer(m_store->kind(line.node))) {
                value = toQString(inlinePreview(*m_store, line.node, kTooltipLimit));
            }
            box.tooltip = label + kSeparator + value;
        }
        // Keys the box by its value, which markedValue reads back through nodeOf.
        box.key = list.addKey({}, line.node);
        list.add(std::move(box));
        m_rows.push_back(std::move(row));
    }
}

// Draws only the boxes listed in shown. An index with no Row is skipped.
void TreeView::paintBoxes(QPainter& painter, const DisplayList& list, const std::vector<std::uint32_t>& shown,
                          const std::vector<std::uint16_t>&, const QRect& area, int hoveredBox)
{
    const TreePalette& colours = treePalette();
    painter.fillRect(area, colours.background);
    const int ascent = QFontMetrics(m_font).ascent();
    const int descent = QFontMetrics(m_font).descent();
    for (std::uint32_t i : shown) {
        if (i >= m_rows.size())
            continue;
        const DisplayBox& box = list.boxes()[i];
        const Row& row = m_rows[i];
        const QRect r = box.rect;
        if (int(i) == hoveredBox)
            painter.fillRect(r, colours.hover);
        // Centres the text vertically. With a row height of 19, ascent 12 and descent 3, the
        // baseline is top + 14.
        const int baseline = r.top() + (r.height() + ascent - descent) / 2;
        if (!row.twist.isEmpty()) {
            painter.setFont(m_font);
            painter.setPen(box.kind == BoxKind::TreeChunk ? colours.chunk : colours.twist);
            painter.drawText(QRect(row.twistX, r.top(), kTwistWidth, r.height()), Qt::AlignCenter, row.twist);
        }
        if (box.kind == BoxKind::TreeChunk) {
            painter.setFont(m_chunkFont);
            painter.setPen(colours.chunk);
            painter.drawText(QPoint(row.labelX, baseline), row.label);
            continue;
        }
        painter.setFont(m_font);
        painter.setPen(colours.label);
        painter.drawText(QPoint(row.labelX, baseline), row.label);
        painter.setPen(colours.text);
        painter.drawText(QPoint(row.separatorX, baseline), kSeparator);
        painter.setPen(colours.*row.valueColour);
        painter.drawText(QPoint(row.valueX, baseline), row.value);
        if (!row.preview.isEmpty()) {
            painter.setPen(colours.preview);
            painter.drawText(QPoint(row.previewX, baseline), row.preview);
        }
        if (row.inexact) {
            // The grid's mark of a number whose number text says another number than the file.
            const int x = row.previewX - QFontMetrics(m_font).horizontalAdvance(QLatin1Char(' ')) + 1;
            const QPointF corner(x + 6, r.top() + 3);
            const QPointF triangle[3] = {corner - QPointF(6, 0), corner, corner + QPointF(0, 6)};
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(Qt::NoPen);
            painter.setBrush(viewPalette().numberChip);
            painter.drawPolygon(triangle, 3);
            // Brush and antialiasing are reset, because the painter's state carries over to the
            // lines drawn after.
            painter.setBrush(Qt::NoBrush);
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
    }
}

std::optional<NodeId> TreeView::markedValue(const DisplayBox& box, std::uint16_t& takes) const
{
    // Problems only: the tree shows no search or query matches, and chunk lines no marks.
    if (box.kind != BoxKind::TreeLine)
        return std::nullopt;
    // Only the invalid and invalid-ancestor marks are taken for these boxes.
    takes = MarkInvalid | MarkInvalidAncestor;
    return displayList().nodeOf(box);
}

void TreeView::describeBox(std::size_t index, AccessibleBox& out) const
{
    if (index >= m_rows.size() || !m_store || !m_state)
        return;
    const TreeLine& line = m_lines[m_rows[index].line];
    out.role = QAccessible::TreeItem;
    // Accessible levels start at 1, so the root line (depth 0) is level 1.
    out.level = int(line.depth) + 1;
    if (TreeLines::toggles(*m_store, line)) {
        const bool open = TreeLines::isOpen(*m_store, *m_state, line);
        out.state.expandable = true;
        out.state.expanded = open;
        out.state.collapsed = !open;
        out.pressable = true;
    }
}

bool TreeView::pressBox(std::size_t index)
{
    if (index >= m_rows.size())
        return false;
    const std::size_t line = m_rows[index].line;
    if (!TreeLines::toggles(*m_store, m_lines[line]))
        return false;
    // Clicks at the left margin, halfway down the line, so a press takes the same path as a mouse
    // click; lineAt reads only the y.
    clickAt(QPoint(kLeftMargin, int(line) * m_rowHeight + m_rowHeight / 2));
    return true;
}

int TreeView::lineAt(const QPoint& pos) const
{
    if (!m_store || pos.y() < 0)
        return -1;
    const std::size_t line = std::size_t(pos.y() / m_rowHeight);
    return line < m_lines.size() ? int(line) : -1;
}

void TreeView::clickAt(const QPoint& pos)
{
    const int index = lineAt(pos);
    if (index < 0 || !m_state)
        return;
    // Copied, because render() rebuilds m_lines during the toggle.
    const TreeLine line = m_lines[std::size_t(index)];
    if (line.isChunk()) {
        if (m_status)
            m_status->info.clear();
        // Erasing reports whether the chunk was open; when nothing was erased, it is opened.
        if (!m_state->expandedChunks.erase(line.node, line.position))
            m_state->expandedChunks.insert(line.node, line.position);
        afterToggle(true);
    } else if (m_store->isContainer(line.node)) {
        // Only this container: its descendants keep their own state.
        if (!m_state->expanded.erase(line.node))
            m_state->expanded.insert(line.node);
        afterToggle(false);
    }
}

void TreeView::afterToggle(bool chunk)
{
    // Rebuilds the lines so the toggled children appear or vanish; only chunk toggles refresh the
    // commands.
    render();
    if (chunk && hooks.refreshCommands)
        hooks.refreshCommands();
}

void TreeView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        clickAt(event->position().toPoint() + contentOffset());
}

void TreeView::expandAll()
{
    if (!m_store || !m_state)
        return;
    // Asks first only when an ask hook exists and the document has more than kExpandAllThreshold
    // (200000) descendants.
    if (!hooks.ask || descendantCount(*m_store, m_store->root(), kExpandAllThreshold) <= kExpandAllThreshold) {
        expandFully();
        return;
    }
    // The guard drops the answer if the view is destroyed before the user replies.
    QPointer<TreeView> self(this);
    hooks.ask(QStringLiteral("Expand all?"), QString::fromStdString(expandAllQuestionText(*m_locale)),
              QStringLiteral("Expand anyway"), [self] {
                  if (self)
                      self->expandFully();
              });
}

void TreeView::expandFully()
{
    // Counted again, because the question may have been skipped or answered later.
    const bool large = descendantCount(*m_store, m_store->root(), kExpandAllThreshold) > kExpandAllThreshold;
    if (large)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    QElapsedTimer sincePaint;
    sincePaint.start();
    // fullExpansion calls this as it goes; the window is repainted at most every 50 ms, so it
    // keeps painting during the long run on this thread.
    const auto keepPainted = [this, &sincePaint] {
        if (sincePaint.elapsed() < kRepaintMs)
            return;
        window()->repaint();
        sincePaint.restart();
    };
    // The count it returns goes into the status notice.
    const std::size_t closed = fullExpansion(*m_store, Path{}, *m_state, keepPainted);
    if (m_status)
        m_status->info = expandAllNotice(closed, *m_locale);
    render();
    if (hooks.refreshCommands)
        hooks.refreshCommands();
    // Pairs with the override set above; an unmatched call would leave the wait cursor in place.
    if (large)
        QGuiApplication::restoreOverrideCursor();
}

void TreeView::collapseAll()
{
    if (!m_store || !m_state)
        return;
    if (m_status)
        m_status->info.clear();
    collapseAllOf(*m_state);
    render();
    // Scrolls back to the top left, since the lines below the root are gone.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    if (hooks.refreshCommands)
        hooks.refreshCommands();
}

} // namespace zendrel
