/*
 * Builds the help overlay's content as one rich-text string and shows it in a scrolling label.
 * Helpers in the anonymous namespace escape each piece of text and wrap it in HTML headings,
 * two-column tables and bullet lists. bodyHtml joins the sections in order, and queryExamplesHtml
 * also supplies the query table on its own. The constructor puts the title, the scroll area and a
 * Close row into the OverlayPanel box, so closing and focus follow that base class.
 */
#include "shell/help_dialog.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>
#include <vector>

namespace zendrel {

namespace {

using Row = std::pair<const char*, const char*>;

// Every literal passes through here, so characters such as <, > and & in shortcuts or query
// examples (for example <= or =="yes") show as text and are not read as markup.
QString esc(const char* text)
{
    return QString::fromUtf8(text).toHtmlEscaped();
}

QString heading(const char* text)
{
    return QStringLiteral("<h3 style='margin-top:14px; margin-bottom:6px;'>%1</h3>").arg(esc(text));
}

QString monoFamily()
{
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family().toHtmlEscaped();
}

// The first row holds the two grey column headings, then there is one row per pair. With monoLeft
// set, the left cells use the system fixed-width font, as the query examples do.
QString table(const char* left, const char* right, const std::vector<Row>& rows, bool monoLeft)
{
    QString html = QStringLiteral("<table cellspacing='0' cellpadding='4' style='border-collapse:collapse;'>"
                                  "<tr><th align='left' style='color:#9aa0a8;'>%1</th>"
                                  "<th align='left' style='color:#9aa0a8;'>%2</th></tr>")
                       .arg(esc(left), esc(right));
    // Built once and shared by every left cell; when monoLeft is false it is empty, so the cells
    // get no style attribute.
    const QString cellStyle = monoLeft ? QStringLiteral(" style=\"font-family:'%1';\"").arg(monoFamily()) : QString();
    for (const auto& [a, b] : rows)
        html += QStringLiteral("<tr><td%1>%2</td><td>%3</td></tr>").arg(cellStyle, esc(a), esc(b));
    return html + QStringLiteral("</table>");
}

QString bullets(const std::vector<const char*>& items)
{
    // The negative left margin pulls the bullets toward the label's left edge.
    QString html = QStringLiteral("<ul style='margin-left:-20px;'>");
    for (const char* item : items)
        html += QStringLiteral("<li>%1</li>").arg(esc(item));
    return html + QStringLiteral("</ul>");
}

QString featureList()
{
    // Static, so the list is built only on the first call.
    static const std::vector<Row> features = {
        {"Grid & Tree", "A dense nested grid, or a read-only tree — toggle in the toolbar."},
        {"Flat view", "An Excel-style table with nested objects and off-chain arrays expanded into columns."},
        {"Auto-tables", "Arrays of objects become sortable tables: union columns, row/column flip, resize."},
        {"Column filters", "Per-column value checklist with counts, live apply, and sort."},
        {"Column profiling", "Hover a header for count, distinct, min, max, and null share of visible rows."},
        {"Search", "Find text (⌘F) with match navigation and a filter mode that hides non-matches."},
        {"Structural query", "Filter by JSON shape (⌘⇧F) — see the Query syntax section above."},
        {"Ask in English", "Describe what you want; emits a query using your own Anthropic key."},
        {"Explain this JSON", "One-click plain-English summary of the document’s shape."},
        {"Editing", "Edit scalars in place with type detection, undo/redo, and byte-fidelity save."},
        {"Schema validation", "Validate against a JSON Schema with inline errors."},
        {"Multi-file tabs", "Open several documents at once, each with its own view and state."},
    };
    QString html = QStringLiteral("<ul style='margin-left:-20px;'>");
    for (const auto& [name, description] : features)
        html += QStringLiteral("<li><b>%1</b> — %2</li>").arg(esc(name), esc(description));
    return html + QStringLiteral("</ul>");
}

} // namespace

// The left column is monospaced so each query reads as code.
QString HelpDialog::queryExamplesHtml()
{
    return table("Query", "Finds",
                 {
                     {"$.rows[0].id", "one exact value"},
                     {"$.rows[-1]", "last element"},
                     {"$.rows[*].tag", "a field across all rows"},
                     {"$..status", "every \"status\" anywhere in the file"},
                     {"$..[?(@.flag==\"yes\")]", "matching objects at any depth"},
                     {"$.rows[?(@.tag)]", "rows where \"tag\" exists"},
                     {"$.rows[?(@.id>3)]", "comparisons: == != < <= > >="},
                     {"$.people[?(@.skills[*].name==\"JavaScript\")]", "rows where any nested skill matches"},
                 },
                 true);
}

// Sections in display order: shortcuts, flat view, query syntax with examples and notes, then the
// feature list.
QString HelpDialog::bodyHtml()
{
    QString html;
    html += heading("Keyboard shortcuts");
    html += table("Keys", "Action",
                  {
                      {"⌘/Ctrl+O", "Open a file"},
                      {"⌘/Ctrl+S", "Save"},
                      {"⌘/Ctrl+Shift+S", "Save As…"},
                      {"⌘/Ctrl+Z", "Undo"},
                      {"⌘/Ctrl+Shift+Z", "Redo"},
                      {"⌘/Ctrl+F", "Search text"},
                      {"⌘/Ctrl+Shift+F", "Structural query"},
                      {"⌘/Ctrl+W", "Close tab"},
                      {"Ctrl+Tab", "Next tab"},
                      {"Ctrl+Shift+Tab", "Previous tab"},
                      {"⌘/Ctrl+Q", "Quit"},
                  },
                  false);
    html += heading("Flat view");
    html += bullets({
        "Flat chooses the dominant nested-array chain and makes one row per innermost item, repeating its ancestor fields.",
        "Arrays outside that chain expand horizontally by index, including nested values: domains[0], domains[1], contacts[0].type.",
        "Horizontal expansion keeps a stable Excel-style row and avoids multiplying rows into misleading combinations. "
        "Missing indexes stay blank; arrays empty everywhere add no column.",
        "Search, Query, Ask, sorting, column filters, and export all use the resulting scalar cells.",
    });
    html += heading("Query syntax");
    html += queryExamplesHtml();
    html += bullets({
        "Press Enter to run — it never runs while you type. Enter / ↑ ↓ jump between matches.",
        "Comparisons are type-strict: quote strings (\"1\"), leave numbers unquoted (1).",
        "Use [*] for \"any child in this array\", e.g. @.skills[*].name==\"JavaScript\".",
        "⌘F finds text anywhere; ⌘⇧F selects nodes by structure — opening one clears the other.",
    });
    html += heading("Features at a glance");
    html += featureList();
    return html;
}

HelpDialog::HelpDialog(QWidget* window)
    : OverlayPanel(window)
    , m_close(new QPushButton(QStringLiteral("Close")))
{
    setObjectName(QStringLiteral("helpDialog"));
    QLabel* title = makeTitle(QStringLiteral("Help"));
    // The whole body is one label; setWidgetResizable lets the scroll area fit it to its width, so
    // word wrap follows the dialog.
    auto* body = new QLabel(bodyHtml());
    body->setObjectName(QStringLiteral("helpBody"));
    body->setTextFormat(Qt::RichText);
    body->setWordWrap(true);
    // The right margin keeps the text clear of the vertical scroll bar.
    body->setContentsMargins(0, 0, 12, 0);
    auto* scroll = new QScrollArea;
    scroll->setWidget(body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // NoFocus keeps the scroll area out of the overlay's Tab chain, which takes only widgets that
    // accept tab focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setMinimumWidth(660);
    // Height follows the window at construction, with a floor of 200: for example, a 790-pixel
    // window gives 600, and a 300-pixel window gives 200.
    scroll->setMinimumHeight(std::max(200, window->height() - 190));
    boxLayout()->addWidget(title);
    boxLayout()->addWidget(scroll);
    // addCloseRow makes Close the primary button and the initial focus, and turns on closing by
    // Escape and by an outside click.
    addCloseRow(m_close);
}

} // namespace zendrel
