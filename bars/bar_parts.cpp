/*
 * Building blocks shared by the bars. BarEnabling remembers each control's own tooltip when the
 * control is added, and swaps in the disabled tooltip while the bar is disabled.
 */
#include "bars/bar_parts.h"

#include <QKeyEvent>
#include <QStyle>

#include <algorithm>

namespace zendrel {

void BarInput::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: emit entered(event->modifiers() & Qt::ShiftModifier); break;
    case Qt::Key_Escape: emit escaped(); break;
    default: QLineEdit::keyPressEvent(event); break;
    }
    // Every key is accepted, even one the line edit left ignored, so none propagates to the parent
    // widgets.
    event->accept();
}

QToolButton* barButton(const QString& text, const QString& tooltip, const QString& objectName)
{
    auto* button = new QToolButton;
    button->setText(text);
    button->setToolTip(tooltip);
    // A glyph (an arrow, a cross) says nothing to a screen reader: name the button by its
    // tooltip, without the key hint in brackets.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); })) {
        // E.g. "↑" with tooltip "Previous match" is named "Previous match", and "✕" with "Close
        // (Esc)" is named "Close". A hint at position 0 keeps the whole tooltip.
        const qsizetype hint = tooltip.indexOf(QStringLiteral(" ("));
        button->setAccessibleName(hint > 0 ? tooltip.left(hint) : tooltip);
    }
    button->setObjectName(objectName);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QLabel* barCount(const QString& objectName)
{
    auto* count = new QLabel;
    count->setObjectName(objectName);
    count->setProperty("muted", true);
    count->setTextFormat(Qt::PlainText);
    count->setMinimumWidth(20);
    return count;
}

void setCountError(QLabel* count, bool error)
{
    // Skips the repolish when nothing changes.
    if (count->property("error").toBool() == error)
        return;
    count->setProperty("error", error);
    count->setProperty("muted", !error);
    // Property selectors such as QLabel[error="true"] are evaluated at polish time, so the label
    // must be repolished to pick up the change.
    count->style()->unpolish(count);
    count->style()->polish(count);
}

void BarEnabling::add(QWidget* control)
{
    // The tooltip is captured now; later changes to it go through setOwnTooltip.
    m_controls.push_back({control, control->toolTip()});
}

void BarEnabling::setEnabled(bool enabled, const QString& disabledTooltip)
{
    m_enabled = enabled;
    for (const Control& c : m_controls) {
        c.widget->setEnabled(enabled);
        c.widget->setToolTip(enabled ? c.tooltip : disabledTooltip);
    }
}

void BarEnabling::setOwnTooltip(QWidget* control, const QString& tooltip)
{
    for (Control& c : m_controls) {
        if (c.widget != control)
            continue;
        c.tooltip = tooltip;
        // While the bar is disabled, only the stored tooltip changes; setEnabled(true) puts it on
        // the control.
        if (m_enabled)
            control->setToolTip(tooltip);
    }
}

QString barStyleSheet()
{
    // The rules match widgets by objectName and by the "error" and "link" properties set on them.
    return QStringLiteral(R"(
QLineEdit {
    color: #dcdee2; background: #17181b; border: 1px solid #3a3d43; border-radius: 4px;
    padding: 2px 6px; min-height: 18px; selection-background-color: #2f4f86;
}
QLineEdit:focus { border-color: #4a78c9; }
QLineEdit:disabled { color: #5d6169; background: #1c1d20; border-color: #2e3034; }
QCheckBox { color: #dcdee2; spacing: 5px; }
QCheckBox:disabled { color: #5d6169; }
QLabel[error="true"] { color: #f28b82; }
QToolButton#modeButton { border-radius: 0; padding: 3px 9px; }
QToolButton[link="true"] { border: none; background: transparent; color: #8fb3ff; padding: 0; }
QToolButton[link="true"]:hover { text-decoration: underline; }
)");
}

} // namespace zendrel
