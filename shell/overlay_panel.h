#pragma once
// A dimmed layer over a window's contents with a box at its centre; a click on the dimmed area
// outside the box is reported, and the layer takes all pointer input while it is shown.

#include <QFrame>
#include <QWidget>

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
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QFrame* m_box;
    QVBoxLayout* m_boxLayout;
};

} // namespace zendrel
