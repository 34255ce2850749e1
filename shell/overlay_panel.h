#pragma once
// A dimmed layer over a window's contents with a box at its centre; a click on the dimmed area
// outside the box is reported, and the layer takes all pointer input while it is shown. The
// keyboard focus stays inside the box of the topmost layer, and Escape closes an information
// dialog.

#include <QFrame>
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zendrel {

class OverlayPanel : public QWidget {
    Q_OBJECT
public:
    explicit OverlayPanel(QWidget* window);
    ~OverlayPanel() override;

    QFrame* box() const { return m_box; }
    QVBoxLayout* boxLayout() const { return m_boxLayout; }

    // Shows the layer on top and gives the initial focus widget the keyboard focus.
    void open();
    // Whether no other layer over the same window was opened after this one.
    bool isTopmost() const;

signals:
    void outsideClicked();

protected:
    // The heading of an information dialog.
    static QLabel* makeTitle(const QString& text);
    // Adds `close` right-aligned as the primary button; it, Escape and a click outside close the panel.
    void addCloseRow(QPushButton* close);
    void setInitialFocus(QWidget* widget) { m_initialFocus = widget; }

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QList<QWidget*> focusChain() const;

    QFrame* m_box;
    QVBoxLayout* m_boxLayout;
    QPointer<QWidget> m_initialFocus;
    bool m_closesOnEscape = false;
    quint64 m_order = 0;
};

} // namespace zendrel
