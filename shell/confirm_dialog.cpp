#include "shell/confirm_dialog.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace zendrel {

ConfirmDialog::ConfirmDialog(QWidget* window, const QString& title, const QString& text, const QString& confirmLabel)
    : OverlayPanel(window)
    , m_confirm(new QPushButton(confirmLabel))
    , m_cancel(new QPushButton(QStringLiteral("Cancel")))
{
    setObjectName(QStringLiteral("confirmDialog"));
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    auto* body = new QLabel(text);
    body->setObjectName(QStringLiteral("dialogText"));
    body->setWordWrap(true);
    body->setTextFormat(Qt::PlainText);
    body->setMinimumWidth(340);
    body->setMaximumWidth(460);
    m_confirm->setProperty("primary", true);
    m_confirm->setAutoDefault(true); // Enter on the focused button confirms
    m_cancel->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    boxLayout()->addWidget(heading);
    boxLayout()->addWidget(body);
    boxLayout()->addLayout(buttons);
    connect(m_confirm, &QPushButton::clicked, this, [this] { answer(true); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { answer(false); });
    connect(this, &OverlayPanel::outsideClicked, this, [this] { answer(false); });
}

void ConfirmDialog::answer(bool yes)
{
    if (m_answered)
        return;
    m_answered = true;
    emit answered(yes);
    close();
}

bool ConfirmDialog::ask(QWidget* window, const QString& title, const QString& text, const QString& confirmLabel)
{
    QPointer<ConfirmDialog> dialog = new ConfirmDialog(window, title, text, confirmLabel);
    bool result = false;
    QEventLoop loop;
    connect(dialog, &ConfirmDialog::answered, &loop, [&](bool yes) {
        result = yes;
        loop.quit();
    });
    connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog->show();
    dialog->raise();
    dialog->confirmButton()->setFocus(Qt::OtherFocusReason);
    loop.exec(QEventLoop::DialogExec);
    return result;
}

} // namespace zendrel
