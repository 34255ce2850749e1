#pragma once
// The confirmation dialog: title, text, "Cancel" and a primary confirm button holding the focus,
// over the dimmed window; it answers yes or no.

#include "shell/overlay_panel.h"

class QPushButton;

namespace zendrel {

class ConfirmDialog : public OverlayPanel {
    Q_OBJECT
public:
    ConfirmDialog(QWidget* window, const QString& title, const QString& text, const QString& confirmLabel);

    // Shows the dialog over `window` and waits for the answer; other events run meanwhile.
    static bool ask(QWidget* window, const QString& title, const QString& text, const QString& confirmLabel);

    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void answered(bool yes);

private:
    void answer(bool yes);

    QPushButton* m_confirm;
    QPushButton* m_cancel;
    bool m_answered = false;
};

} // namespace zendrel
