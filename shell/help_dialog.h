#pragma once
// The help dialog: keyboard shortcuts, the flat view, the query syntax and the features, with a
// focused "Close" button; Escape, "Close" or a click outside closes it.

#include "shell/overlay_panel.h"

class QPushButton;

namespace zendrel {

class HelpDialog : public OverlayPanel {
    Q_OBJECT
public:
    explicit HelpDialog(QWidget* window);

    QPushButton* closeButton() const { return m_close; }

    // The dialog's body as rich text (exposed so the query bar's popover can reuse the examples).
    static QString bodyHtml();
    static QString queryExamplesHtml();

private:
    QPushButton* m_close;
};

} // namespace zendrel
