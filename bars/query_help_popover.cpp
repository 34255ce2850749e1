/*
 * Builds the "?" popover of the query bar and sizes it on each opening. The constructor stacks a
 * title, the help dialog's query examples, a one-line hint and a "More help" link inside a scroll
 * area. openUnder measures that content against the width bounds and the window height before
 * placing the popover. A click on the link first closes the popover and only then runs the
 * callback it was given.
 */
#include "bars/query_help_popover.h"

#include "bars/bar_parts.h"
#include "shell/help_dialog.h"
#include "shell/theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace zendrel {

QueryHelpPopover::QueryHelpPopover(QWidget* owner, std::function<void()> moreHelp)
    : FloatingPopup(owner, QAccessible::Dialog, QStringLiteral("Query syntax"))
    , m_more(new QToolButton)
{
    setObjectName(QStringLiteral("queryHelpPopover"));
    // Without this attribute, the style sheet's background and rounded border would not be painted
    // for this widget.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(chromeStyleSheet() + barStyleSheet()
                  + QStringLiteral("QFrame#queryHelpPopover { background: #1f2023; border: 1px solid #3a3d43;"
                                   " border-radius: 6px; }"));
    auto* title = new QLabel(QStringLiteral("Query syntax"));
    title->setObjectName(QStringLiteral("popoverTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* examples = new QLabel(HelpDialog::queryExamplesHtml());
    examples->setObjectName(QStringLiteral("popoverExamples"));
    examples->setTextFormat(Qt::RichText);
    examples->setWordWrap(true);
    auto* line = new QLabel(QStringLiteral("Enter runs it. Comparisons are type-strict \u2014 quote strings, not numbers."));
    line->setObjectName(QStringLiteral("popoverLine"));
    line->setWordWrap(true);
    m_more->setText(QStringLiteral("More help \u2192"));
    m_more->setObjectName(QStringLiteral("popoverMoreHelp"));
    // This is a dynamic property that style sheet rules can select on.
    m_more->setProperty("link", true);
    m_more->setCursor(Qt::PointingHandCursor);
    // The callback is moved into the lambda, so the popover owns its only copy; a null callback
    // just closes the popover.
    connect(m_more, &QToolButton::clicked, this, [this, moreHelp = std::move(moreHelp)] {
        close();
        if (moreHelp)
            moreHelp();
    });

    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(8);
    bodyLayout->addWidget(title);
    bodyLayout->addWidget(examples);
    bodyLayout->addWidget(line);
    bodyLayout->addWidget(m_more, 0, Qt::AlignLeft);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("popoverScroll"));
    scroll->setWidget(body);
    // The body follows the viewport's width, and with horizontal scrolling off the labels wrap
    // instead of widening the content.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(scroll);
}

void QueryHelpPopover::openUnder(QWidget* button)
{
    QWidget* window = parentWidget();
    // As wide as the examples want, within the bounds; as tall as they need up to 60% of the
    // window, scrolling inside beyond.
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("popoverScroll"));
    QWidget* body = scroll->widget();
    // The left and right layout margins are 12 each, plus 2 for the 1-pixel border on each side
    // from the style sheet: 26 in all.
    const int margins = layout()->contentsMargins().left() + layout()->contentsMargins().right() + 2;
    // Example: a body hint of 300 gives 326, which is raised to 380; a hint of 500 gives 526,
    // which is cut to 440.
    const int width = std::clamp(body->sizeHint().width() + margins, kMinWidth, kMaxWidth);
    const int bodyWidth = width - margins;
    // The examples and hint wrap, so their height depends on the width actually granted. With 380,
    // the body is laid out at 354.
    const int bodyHeight = body->hasHeightForWidth() ? body->heightForWidth(bodyWidth) : body->sizeHint().height();
    const int chrome = layout()->contentsMargins().top() + layout()->contentsMargins().bottom() + 2;
    // The top and bottom margins are 10 each, plus 2, giving 22. In a window 800 tall the height
    // stops at 480, and the scroll area takes the rest.
    const int height = std::min(bodyHeight + chrome, int(window->height() * 0.6));
    setFixedSize(width, height);
    setAnchor(button);
    // The button's rectangle is given in global coordinates, because the popup places itself from
    // those.
    popupBelow(QRect(button->mapToGlobal(QPoint(0, 0)), button->size()), kGap);
}

} // namespace zendrel
