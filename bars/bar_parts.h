#pragma once
// What the search and query bars are made of: the input that keeps every key typed into it, the
// small buttons, the count, the tooltips they wear while their bar is disabled, and the bars'
// style (the chrome's dark palette in both themes).

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QToolButton>

#include <vector>

namespace zendrel {

// A bar's input. Enter (with or without Shift) and Escape are reported; every key pressed in it
// is consumed there and never reaches the window's own key handling.
class BarInput : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void entered(bool shift);
    void escaped();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

QToolButton* barButton(const QString& text, const QString& tooltip, const QString& objectName);

// The bar's count: a muted label that shows an error in the error style.
QLabel* barCount(const QString& objectName);
void setCountError(QLabel* count, bool error);

// Controls that a disabled bar disables, each wearing the bar's disabled tooltip meanwhile and
// its own again once enabled.
class BarEnabling {
public:
    void add(QWidget* control);
    void setEnabled(bool enabled, const QString& disabledTooltip);
    // A control's own tooltip changed (the run button's, with the mode).
    void setOwnTooltip(QWidget* control, const QString& tooltip);

private:
    struct Control {
        QWidget* widget;
        QString tooltip;
    };
    std::vector<Control> m_controls;
    bool m_enabled = true;
};

QString barStyleSheet();

} // namespace zendrel
