#pragma once
// The about dialog: the name, "Version 1.3.0", one line on what the program is, and a focused
// "Close" button; "Close" or a click outside closes it.

#include "core/app_version.h"
#include "shell/overlay_panel.h"

class QPushButton;

namespace zendrel {

class AboutDialog : public OverlayPanel {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* window);

    QPushButton* closeButton() const { return m_close; }

private:
    QPushButton* m_close;
};

} // namespace zendrel
