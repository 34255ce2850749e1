/*
 * Builds the confirmation overlay and offers two ways to ask. The buttons, Escape and a click
 * outside all lead to answer(), which closes the dialog and emits answered once. ask() passes that
 * signal on later through the event loop, while askAndWait() runs a nested loop until the signal
 * arrives or the dialog is destroyed.
 */
#include "shell/confirm_dialog.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zendrel {

ConfirmDialog::ConfirmDialog(QWidget* window, const Question& question)
    : OverlayPanel(window)
    , m_confirm(new QPushButton(question.confirmLabel))
    , m_cancel(new QPushButton(QStringLiteral("Cancel")))
{
    setObjectName(QStringLiteral("confirmDialog"));
    auto* heading = new QLabel(question.title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    auto* body = new QLabel(question.text);
    body->setObjectName(QStringLiteral("dialogText"));
    body->setWordWrap(true);
    // Plain text, so markup characters in a question's text show literally instead of being read
    // as rich text.
    body->setTextFormat(Qt::PlainText);
    body->setMinimumWidth(340);
    body->setMaximumWidth(460);
    m_confirm->setProperty("primary", true);
    m_confirm->setProperty("destructive", question.destructive);
    m_confirm->setAutoDefault(true); // Enter on the focused button confirms
    m_cancel->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    boxLayout()->addWidget(heading);
    boxLayout()->addWidget(body);
    boxLayout()->addLayout(buttons);
    setInitialFocus(m_confirm);
    connect(m_confirm, &QPushButton::clicked, this, [this] { answer(true); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { answer(false); });
    connect(this, &OverlayPanel::outsideClicked, this, [this] { answer(false); });
}

void ConfirmDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape is handled here and not passed to the base panel, so it answers no just as Cancel
    // does.
    if (event->key() == Qt::Key_Escape) {
        answer(false);
        return;
    }
    OverlayPanel::keyPressEvent(event);
}

void ConfirmDialog::answer(bool yes)
{
    // Only the first answer counts: a later click or key after closing emits nothing more.
    if (m_answered)
        return;
    m_answered = true;
    close();
    emit answered(yes);
}

ConfirmDialog* ConfirmDialog::ask(QWidget* window, const Question& question, std::function<void(bool)> answered)
{
    auto* dialog = new ConfirmDialog(window, question);
    // Queued, so the caller's frame and the click that answered have both ended when it runs.
    connect(dialog, &ConfirmDialog::answered, window, [answered = std::move(answered)](bool yes) {
        if (answered)
            answered(yes);
    }, Qt::QueuedConnection);
    dialog->open();
    return dialog;
}

bool ConfirmDialog::askAndWait(QWidget* window, const Question& question)
{
    QPointer<ConfirmDialog> dialog = new ConfirmDialog(window, question);
    // Stays false when the dialog is destroyed without answering, since destroyed only quits the
    // loop.
    bool result = false;
    QEventLoop loop;
    connect(dialog, &ConfirmDialog::answered, &loop, [&](bool yes) {
        result = yes;
        loop.quit();
    });
    connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog->open();
    // The nested loop keeps processing events, including the dialog's own clicks, until answered
    // or destroyed quits it.
    loop.exec(QEventLoop::DialogExec);
    return result;
}

} // namespace zendrel
