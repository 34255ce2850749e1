#pragma once
// The content area with no document: the heading "Zendrel" and how to open a file.

#include "shell/theme.h"

#include <QWidget>

namespace zendrel {

class EmptyStatePanel : public QWidget {
    Q_OBJECT
public:
    explicit EmptyStatePanel(QWidget* parent = nullptr);
    void setTheme(Theme theme);
};

// Colours of the content area panels in a theme: background, text, muted text.
QString contentPanelStyle(Theme theme);

} // namespace zendrel
