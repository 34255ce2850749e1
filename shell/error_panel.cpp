/*
 * Shows a parse failure in the content area: a fixed heading, a selectable monospace line naming
 * the file and the error's line, column and message, and advice to fix the file. setError rewrites
 * only the location label. setTheme reuses the empty-state panel's style sheet, which applies
 * because of the contentPanel object name and the styled background.
 */
#include "shell/error_panel.h"

#include "shell/document_tab.h"
#include "shell/empty_state_panel.h"

#include <QFontDatabase>
#include <QLabel>
#include <QVBoxLayout>

namespace zendrel {

ErrorPanel::ErrorPanel(QWidget* parent)
    : QWidget(parent)
    , m_location(new QLabel)
{
    setObjectName(QStringLiteral("contentPanel"));
    setAttribute(Qt::WA_StyledBackground);
    auto* heading = new QLabel(QStringLiteral("This file is not valid JSON"));
    heading->setProperty("heading", true);
    heading->setAlignment(Qt::AlignCenter);
    m_location->setObjectName(QStringLiteral("errorLocation"));
    // Plain text, so a message containing markup characters shows literally.
    m_location->setTextFormat(Qt::PlainText);
    m_location->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_location->setAlignment(Qt::AlignCenter);
    m_location->setWordWrap(true);
    m_location->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* advice = new QLabel(QStringLiteral("Fix the file in a text editor and open it again."));
    advice->setProperty("muted", true);
    advice->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    // Side margins let a long message wrap short of the window edges.
    layout->setContentsMargins(40, 0, 40, 0);
    layout->addStretch(1);
    layout->addWidget(heading);
    layout->addSpacing(10);
    layout->addWidget(m_location);
    layout->addSpacing(6);
    layout->addWidget(advice);
    layout->addStretch(1);
}

QString ErrorPanel::locationText(const TabParseError& error)
{
    // Line and column are printed exactly as stored in the ParseError.
    return QStringLiteral("%1 \u2014 line %2, column %3: %4")
        .arg(error.fileName, QString::number(error.error.line), QString::number(error.error.column),
             QString::fromStdString(error.error.message));
}

void ErrorPanel::setError(const TabParseError& error)
{
    m_location->setText(locationText(error));
}

void ErrorPanel::setTheme(Theme theme)
{
    setStyleSheet(contentPanelStyle(theme));
}

} // namespace zendrel
