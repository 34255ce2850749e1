#pragma once
// The content area for a tab whose text did not parse: the heading, the located error and
// the advice to fix the file.

#include "shell/theme.h"

#include <QWidget>

class QLabel;

namespace zendrel {

struct TabParseError;

class ErrorPanel : public QWidget {
    Q_OBJECT
public:
    explicit ErrorPanel(QWidget* parent = nullptr);

    void setError(const TabParseError& error);
    void setTheme(Theme theme);

    // "{fileName} — line {line}, column {column}: {message}"
    static QString locationText(const TabParseError& error);
    QLabel* locationLabel() const { return m_location; }

private:
    QLabel* m_location;
};

} // namespace zendrel
