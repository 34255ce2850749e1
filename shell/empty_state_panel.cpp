/*
 * Builds the content area shown when no document is open, and the style sheet that colours it and
 * other content panels. contentPanelStyle fills one Qt style sheet from the light or dark view
 * palette. The panel names itself contentPanel and turns on styled backgrounds so the sheet's
 * first rule paints it, and its labels take the heading and muted rules through dynamic
 * properties. The constructor sets no sheet, so colours appear only once setTheme is called.
 */
#include "shell/empty_state_panel.h"

#include "views/view_palette.h"

#include <QFontDatabase>
#include <QLabel>
#include <QVBoxLayout>

namespace zendrel {

QString contentPanelStyle(Theme theme)
{
    // The same colours as the document views, so the content area reads as one surface; the
    // views' scroll bars are slim handles on the header tint instead of the platform's bevels.
    const ViewPalette& palette = theme == Theme::Dark ? ViewPalette::dark() : ViewPalette::light();
    // Placeholders map to palette colours: %1 background, %2 text, %3 muted text, %4 header tint
    // for scroll bar tracks and the corner, %5 and %6 the handle at rest and under hover or press.
    // Zero-size add-line and sub-line rules remove the arrow buttons.
    return QStringLiteral("QWidget#contentPanel { background: %1; }"
                          " QLabel { color: %2; background: transparent; }"
                          " QLabel[muted=\"true\"] { color: %3; }"
                          " QLabel[heading=\"true\"] { font-size: 26px; font-weight: 600; }"
                          " QScrollBar:vertical { background: %4; width: 12px; margin: 0; }"
                          " QScrollBar:horizontal { background: %4; height: 12px; margin: 0; }"
                          " QScrollBar::handle { background: %5; border-radius: 4px; margin: 2px; }"
                          " QScrollBar::handle:vertical { min-height: 30px; }"
                          " QScrollBar::handle:horizontal { min-width: 30px; }"
                          " QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %6; }"
                          " QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                          " QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }"
                          " QAbstractScrollArea::corner { background: %4; }")
        .arg(palette.background.name(), palette.text.name(), palette.mutedText.name(),
             palette.headerBackground.name(), palette.scrollHandle.name(), palette.scrollHandleHover.name());
}

EmptyStatePanel::EmptyStatePanel(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("contentPanel"));
    // Without WA_StyledBackground a QWidget subclass does not paint the background rule of its
    // style sheet.
    setAttribute(Qt::WA_StyledBackground);
    auto* heading = new QLabel(QStringLiteral("Zendrel"));
    heading->setProperty("heading", true);
    heading->setAlignment(Qt::AlignCenter);
    // The family name is HTML-escaped because it is spliced into a rich-text style attribute.
    const QString mono = QFontDatabase::systemFont(QFontDatabase::FixedFont).family().toHtmlEscaped();
    const auto ext = [&mono](const char* text) {
        return QStringLiteral("<span style=\"font-family:'%1';\">%2</span>").arg(mono, QLatin1String(text));
    };
    // Each extension is wrapped in a span in the system monospace font; the spans render only
    // because the label is set to rich text below.
    auto* line = new QLabel(QStringLiteral("Open a %1, %2, or %3 file \u2014 or drop one anywhere.")
                                .arg(ext(".json"), ext(".jsonl"), ext(".ndjson")));
    line->setObjectName(QStringLiteral("emptyStateLine"));
    line->setTextFormat(Qt::RichText);
    // Matches the QLabel[muted="true"] rule of contentPanelStyle.
    line->setProperty("muted", true);
    line->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    // Equal stretches above and below centre the heading and the line vertically.
    layout->addStretch(1);
    layout->addWidget(heading);
    layout->addSpacing(8);
    layout->addWidget(line);
    layout->addStretch(1);
}

void EmptyStatePanel::setTheme(Theme theme)
{
    setStyleSheet(contentPanelStyle(theme));
}

} // namespace zendrel
