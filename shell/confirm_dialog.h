#pragma once
// The confirmation dialog: title, text, "Cancel" and a primary confirm button holding the focus,
// over the dimmed window; it answers yes or no. Escape, "Cancel" and a click outside answer no.

#include "shell/overlay_panel.h"

#include <functional>

class QPushButton;

namespace zendrel {

// What a confirmation asks. A destructive confirm button (Discard, Overwrite) is drawn in red.
struct Question {
    QString title;
    QString text;
    QString confirmLabel;
    bool destructive = false;
};

class ConfirmDialog : public OverlayPanel {
    Q_OBJECT
public:
    ConfirmDialog(QWidget* window, const Question& question);

    // Shows the dialog over `window` and returns at once; `answered` runs once with the answer,
    // from the event loop, after the dialog has closed (never if the window goes first).
    static ConfirmDialog* ask(QWidget* window, const Question& question, std::function<void(bool yes)> answered);
    // Shows the dialog and waits for the answer while other events run; only for callers that
    // must answer before they return (a window's close request, the gateway's size check).
    static bool askAndWait(QWidget* window, const Question& question);

    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void answered(bool yes);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void answer(bool yes);

    QPushButton* m_confirm;
    QPushButton* m_cancel;
    bool m_answered = false;
};

} // namespace zendrel
