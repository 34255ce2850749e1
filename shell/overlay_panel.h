#pragma once
// A dimmed layer over a window's contents with a box at its centre; a click on the dimmed area
// outside the box is reported, and the layer takes all pointer input while it is shown.

#include <QFrame>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zendrel {

class OverlayPanel : public QWidget {
    Q_OBJECT
public:
    explicit OverlayPanel(QWidget* window);

    QFrame* box() const { return m_box; }
    QVBoxLayout* boxLayout() const { return m_boxLayout; }

signals:
    void outsideClicked();

protected:
    // The heading of an information dialog.
    static QLabel* makeTitle(const QString& text);
    // Adds `close` right-aligned as the primary button; it and a click outside close the panel.
    void addCloseRow(QPushButton* close);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QFrame* m_box;
    QVBoxLayout* m_boxLayout;
};

} // namespace zendrel
